#pragma once
// The command line of the skirmora executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Input.h"

struct ScriptedOperation {
    std::string name;  // a game manager operation, e.g. "StartGame"
    double atSeconds = 0.0;
};

struct ScriptedKey {
    Engine::Key key = Engine::Key::Unknown;
    double atSeconds = 0.0;  // pressed in the frame that reaches it, let go in the next
};

struct AppOptions {
    bool headless = false;
    /// Stop after this many seconds (-1: run until quit).
    double seconds = -1.0;
    std::optional<uint32_t> seed;
    std::string prefsPath;  // empty: the user's data folder
    std::string logPath;
    std::string screenshotPath;
    std::string audioWavPath;
    std::string reportPath;
    /// --stats: frame, screen and mix figures as JSON when the run ends.
    std::string statsPath;
    bool autoplay = false;
    /// --autoplay-skill: the autopilot's skill by name (AutopilotSkill).
    std::string autoplaySkill = "median";
    bool autoplaySkillGiven = false;  // --autoplay-skill was on the command line
    /// Stop after this many finished matches (-1: no limit).
    int matches = -1;
    bool portrait = false;
    /// Ask for an OpenGL ES 3.0 context instead of desktop GL.
    bool gles = false;
    std::vector<ScriptedOperation> operations;
    /// --keys: key presses through the input layer, as a keyboard makes them.
    std::vector<ScriptedKey> keys;
    /// --record FILE: write a replay of the run.
    std::string recordPath;
    /// --replay FILE (or "last"): play a replay back instead of the devices.
    std::string replayPath;
    /// --record-matches DIR: one replay per finished match.
    std::string recordMatchesFolder;
    /// The screen's size in pixels when not the default (a replay's recorded one); 0: default.
    int screenWidth = 0;
    int screenHeight = 0;
    /// --help or -h: print HelpText() and do nothing else.
    bool help = false;
};

/// Fills `options` from argv; false with a one-line reason in `error`.
bool ParseCommandLine(int argc, char** argv, AppOptions& options, std::string& error);

/// Every flag with its value and meaning, one line each (--help).
std::string HelpText();

/// A --do list ("StartGame@1,Pause@2.5") into `out`; false with a one-line reason.
bool ParseOperationList(const std::string& text, std::vector<ScriptedOperation>& out, std::string& error);

/// The operations that `--do` accepts.
const std::vector<std::string>& ScriptableOperations();
