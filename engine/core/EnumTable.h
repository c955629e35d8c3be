#pragma once
// One table per enumeration: each value with its name, written once and read by the type
// registry (scene files name values), log lines, reports and tests.
//
//   inline constexpr std::array<Engine::EnumName<Fruit>, 2> kFruitNames{{
//       {Fruit::Apple, "Apple"}, {Fruit::Pear, "Pear"}}};
//   registry.Enum("Fruit", kFruitNames);
//   Engine::NameIn(kFruitNames, Fruit::Pear) == "Pear"
#include <array>
#include <cstddef>
#include <string_view>

namespace Engine {

template <class E>
struct EnumName {
    E value;
    std::string_view name;  // a string literal: null-terminated
};

/// The name of `value` in `table`; "" for a value outside it.
template <class E, std::size_t N>
constexpr std::string_view NameIn(const std::array<EnumName<E>, N>& table, E value) {
    for (const EnumName<E>& entry : table)
        if (entry.value == value) return entry.name;
    return "";
}

/// The values of `table` in its order.
template <class E, std::size_t N>
constexpr std::array<E, N> ValuesOf(const std::array<EnumName<E>, N>& table) {
    std::array<E, N> values{};
    for (std::size_t i = 0; i < N; ++i) values[i] = table[i].value;
    return values;
}

}  // namespace Engine
