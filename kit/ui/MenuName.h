#pragma once
#include <array>
#include <cstdint>

#include "engine/core/EnumTable.h"

namespace Lanthorn::UI {

/// The kit's named menus; in button settings None stands for no menu.
enum class MenuName : int32_t { None = 0, Start = 1, Game = 2, Win = 3, Lose = 4, Pause = 5, Settings = 6, Shops = 7 };

/// Every menu with its name, in value order.
inline constexpr std::array<Engine::EnumName<MenuName>, 8> MenuNames{{
    {MenuName::None, "None"},
    {MenuName::Start, "Start"},
    {MenuName::Game, "Game"},
    {MenuName::Win, "Win"},
    {MenuName::Lose, "Lose"},
    {MenuName::Pause, "Pause"},
    {MenuName::Settings, "Settings"},
    {MenuName::Shops, "Shops"},
}};

/// The enumerator's text ("Pause"; "" for a value outside the enumeration).
inline const char* MenuNameText(MenuName name) { return Engine::NameIn(MenuNames, name).data(); }

}  // namespace Lanthorn::UI
