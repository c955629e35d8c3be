#pragma once
// Things the running application offers to game code: opening a web address, quitting.
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class Application {
public:
    /// Opens an http or https address in the device's browser. Anything else (other
    /// schemes, control characters, spaces) is refused with a warning. True when handed on.
    static bool OpenURL(std::string_view url);
    /// Whether OpenURL would accept the address.
    static bool IsOpenableURL(std::string_view url);

    /// The platform's way to open an address; unset in headless runs (the address is logged).
    static void SetURLOpener(std::function<bool(const std::string&)> opener);

    /// Asks the app to end after this frame, as closing its window does (the app's loop
    /// reads it; a new run clears it).
    static void RequestQuit();
    static bool QuitRequested();
    static void ClearQuitRequest();
};

}  // namespace Engine
