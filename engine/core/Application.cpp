/*
 * Filters web addresses before a replaceable opener gets them, and keeps a quit flag that stays
 * set until cleared. OpenURL runs IsOpenableURL first, so a refused address never reaches the
 * opener. Opener and flag are shared by the whole process.
 */
#include "engine/core/Application.h"

#include <cctype>

#include "engine/core/Log.h"

namespace Engine {

namespace {
bool gQuitRequested = false;

std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// `prefix` must be lower case, since only `s` is lowered.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

bool Application::IsOpenableURL(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (url.size() <= rest) return false;
    for (char c : url) {
        // Unsigned, so UTF-8 bytes from 0x80 up pass instead of comparing as negative.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool Application::OpenURL(std::string_view url) {
    if (!IsOpenableURL(url)) {
        Log::Warning("refused to open '" + std::string(url) + "': only http and https addresses are opened");
        return false;
    }
    if (!Opener()) {
        Log::Info("Open URL " + std::string(url));
        return true;
    }
    // The opener's own result is returned, so false can also mean that it failed.
    return Opener()(std::string(url));
}

void Application::SetURLOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

void Application::RequestQuit() { gQuitRequested = true; }
bool Application::QuitRequested() { return gQuitRequested; }
void Application::ClearQuitRequest() { gQuitRequested = false; }

}  // namespace Engine
