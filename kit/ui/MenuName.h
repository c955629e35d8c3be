#pragma once
#include <cstdint>

namespace Lanthorn::UI {

/// The kit's named menus; in button settings None stands for no menu.
enum class MenuName : int32_t { None = 0, Start = 1, Game = 2, Win = 3, Lose = 4, Pause = 5, Settings = 6, Shops = 7 };

/// The enumerator's text ("Pause").
const char* MenuNameText(MenuName name);

}  // namespace Lanthorn::UI
