#pragma once
// Where the game manager's questions and alerts are shown. The user-interface manager,
// which holds the popups, makes itself the current one; the game manager only knows this.
#include <functional>
#include <string>

namespace Lanthorn::Core {

class Popups {
public:
    /// The popups of the last user-interface manager created; nullptr when there is none.
    static Popups* Current() { return _current; }

    /// Puts up the question; false (the callback dropped) when there is no ask popup.
    virtual bool ShowAsk(const std::string& q, const std::string& yes, const std::string& no,
                         std::function<void(bool)> callback) = 0;
    /// Puts up the alert; false when there is no alert popup.
    virtual bool ShowAlert(const std::string& text) = 0;

protected:
    ~Popups() = default;
    static void SetCurrent(Popups* popups) { _current = popups; }

private:
    static inline Popups* _current = nullptr;
};

}  // namespace Lanthorn::Core
