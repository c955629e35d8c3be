#pragma once
// Where the game manager's questions and alerts are shown. The user-interface manager,
// which holds the popups, is the world's Popups service; the game manager only knows this.
#include <functional>
#include <string>

namespace Lanthorn::Core {

class Popups {
public:
    /// Puts up the question; false (the callback dropped) when there is no ask popup.
    virtual bool ShowAsk(const std::string& q, const std::string& yes, const std::string& no,
                         std::function<void(bool)> callback) = 0;
    /// Puts up the alert; false when there is no alert popup.
    virtual bool ShowAlert(const std::string& text) = 0;

protected:
    ~Popups() = default;
};

}  // namespace Lanthorn::Core
