/*
 * Turns the program's arguments into a filled PlayOptions, or into an exit status when the program
 * has to stop here. CLI11 parses into local variables and, for some options, straight into
 * PlayOptions. Validators refuse bad numbers and sizes during that parse, and what CLI11 throws is
 * reworded into one line that points to the fitting help. After a good parse the content folder
 * must be known; then the locals of the one command given are copied over. Play ends with the
 * checks that need several options at once.
 */
#include "app/CommandLine.h"

#include "app/ContentFolder.h"
#include "app/DataFolder.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string>

namespace Runner {

namespace {

// Shared by the parser, its error text and the help of --screen, so the three keep naming the same
// limit.
constexpr int MaxScreenSide = 16384;

std::string RangeText(long long min, long long max) {
    return std::to_string(min) + " to " + std::to_string(max);
}

// An integer option's check, with a message that gives the range in plain numbers.
CLI::Validator WholeNumber(long long min, long long max) {
    // CLI11 takes an empty string as "accepted" and anything else as the error text. The bounds
    // are captured by value because the check runs during the parse, long after this call has
    // returned.
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            // Wider than the int the options end up in, so a number just above INT_MAX still
            // parses and gets the message about the range.
            long long value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // The whole text has to be a number: "12a" stops before the end, and empty text stops
            // at the end but with an error. A plus sign is refused too, as from_chars does not
            // take one. An overflow is let through to the next test, since its digits are all
            // fine.
            if (stop != end || (error != std::errc{} && error != std::errc::result_out_of_range)) {
                return "'" + text + "' is not a whole number from " + RangeText(min, max);
            }
            // The overflow has to be tested by its error code: from_chars leaves `value` at 0
            // then, which a range starting at 0 would accept.
            if (error == std::errc::result_out_of_range || value < min || value > max) {
                return text + " is not in the range " + RangeText(min, max);
            }
            return {};
        },
        "");
}

// Reads "1080x1920" as 1080 up to the 'x', then 1920 from the character after it up to the end of
// the text. `out` is written only on success.
bool ParseScreen(const std::string& text, glm::ivec2& out) {
    const char* end = text.data() + text.size();
    int w = 0;
    int h = 0;
    const auto first = std::from_chars(text.data(), end, w);
    // The test against `end` comes before the character is read: with "1080" alone the number
    // stops at the end and there is no separator to look at.
    if (first.ec != std::errc{} || first.ptr == end || (*first.ptr != 'x' && *first.ptr != 'X')) {
        return false;
    }
    // "1080x" fails here for want of digits and "1080x1920px" for what is left over. A negative
    // side does parse, and the lower bound of 1 refuses it.
    const auto second = std::from_chars(first.ptr + 1, end, h);
    if (second.ec != std::errc{} || second.ptr != end || w < 1 || h < 1 || w > MaxScreenSide ||
        h > MaxScreenSide) {
        return false;
    }
    out = {w, h};
    return true;
}

CLI::Validator ScreenSize() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // The parsed size is dropped, as a validator only says yes or no; the text is parsed
            // again once the whole command line is accepted.
            glm::ivec2 size;
            if (ParseScreen(text, size)) {
                return {};
            }
            return "'" + text + "' is not WIDTHxHEIGHT with each side from " +
                   RangeText(1, MaxScreenSide) + ", for example 1080x1920";
        },
        "");
}

// The check without its own name, which the help would print after the option's kind
// ("--input FILE", not "--input TEXT:FILE").
CLI::Validator Unnamed(CLI::Validator check) {
    // `check` is a copy, so CLI11's shared ExistingFile and ExistingDirectory keep their names.
    check.description("");
    return check;
}

// Prints one line to stderr and hands back the status, so a caller can report and leave in a
// single return.
int UsageError(const std::string& message, const char* helpCommand) {
    std::fprintf(stderr, "runner: %s (see '%s')\n", message.c_str(), helpCommand);
    return ExitUsage;
}

// Ends the messages about a missing or unknown command. The list is written by hand: a command
// added or renamed below has to be changed here as well.
constexpr const char* Commands = "the commands are 'play', 'check', 'components' and 'verify'";

// CLI11's words for the cases a newcomer meets first, in this program's terms.
std::string Describe(const CLI::ParseError& e, bool playGiven, int argc, char** argv) {
    // `playGiven` means that some command was recognised, not only play: the callers for check,
    // components and verify pass true. When it is false, the first word typed decides the message.
    if (!playGiven) {
        // Has to come first, as argv[1] is read right after it.
        if (argc < 2) {
            return std::string("no command given; ") + Commands;
        }
        const std::string first = argv[1];
        if (!first.starts_with('-')) {
            return "unknown command '" + first + "'; " + Commands;
        }
        // With an option but no command, as in "runner --foo", CLI11 complains about the missing
        // command. Naming the option tells the user more.
        if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
            return "unknown option '" + first + "'; " + Commands;
        }
    }
    // Line breaks become spaces to keep the message on one line, and so that the search for the
    // last space below finds the last word.
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    // "The following arguments were not expected: --y --x" (the last one given first): no
    // command takes words of its own, and the first one is the one to name.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::string first = what.substr(what.rfind(' ') + 1);
        return first.starts_with('-')
                   ? "unknown option '" + first + "'"
                   : "unexpected argument '" + first + "'; the command takes options only";
    }
    // "--x: 1 required TEXT missing" and "--x: At Most 1 required but received 2".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && what.starts_with("--")) {
        // The option's name is what stands before the colon: "--x: 1 required TEXT missing" gives
        // "--x".
        const std::string option = what.substr(0, what.find(':'));
        if (what.ends_with(" missing")) {
            return option + " needs a value";
        }
        if (what.find("At Most") != std::string::npos) {
            return option + " is given more than once";
        }
    }
    // Other errors keep CLI11's words, among them the texts the validators above return.
    return what;
}

} // namespace

// An empty result means that `options` is filled and the program can go on; a number is the status
// to exit with at once. Some flags are bound directly to `options`, so it may already be partly
// changed when a status comes back.
std::optional<int> ParseCommandLine(int argc, char** argv, PlayOptions& options) {
    CLI::App app{"Runner: a one-finger runner game", "runner"};
    // Exactly one command: the tests of parsed() further down rely on it, and take play when it is
    // none of the other three.
    app.require_subcommand(1);
    app.set_version_flag("-V,--version", std::string("runner ") + RUNNER_VERSION,
                         "Print the version and exit");
    app.footer("Exit status: 0 success, 1 the work failed (bad content, a file not written, a "
               "frame not reached), 2 a wrong command line, 130 or 143 stopped by Ctrl-C or "
               "SIGTERM.");

    // The app owns its commands and options; the pointers kept here and below stay valid until
    // this function returns.
    auto* play = app.add_subcommand("play", "Play from the bootstrap scene");
    play->footer("Exit status: 0 success, 1 the work failed (bad content, a file not written, a "
                 "frame not reached, no content found), 2 a wrong command line, 130 or 143 a "
                 "run stopped by Ctrl-C or SIGTERM (after its frame, the save written, a "
                 "headless run's temporary folder removed).");

    auto* check = app.add_subcommand(
        "check", "Play every level scene headless with the autopilot, one row per level");
    check->footer("Exit status: 0 every level checked was beaten, 1 a level failed or does not "
                  "load, 2 a wrong command line, 130 or 143 stopped by Ctrl-C or SIGTERM (between "
                  "two frames, the level's temporary folder removed).");
    // Found once: every command's --content defaults to it.
    const std::optional<std::filesystem::path> bundled = BundledContentFolder();
    const std::string bundledText = bundled ? bundled->string() : std::string();
    // CLI11 keeps a reference to `value`, so it has to be a variable that lives until the parse is
    // over. The default is stored in it first, because capture_default_str() copies the text for
    // the help from there. With no bundled folder the value stays empty and the help shows no
    // captured default.
    const auto contentOption = [&](CLI::App* command, std::string& value, const std::string& what) {
        value = bundledText;
        auto* option = command->add_option(
            "--content", value,
            what + ". Default: the bundled content, share/runner/content beside the program's "
                   "bin/ or content/ next to it");
        option->type_name("DIR")->check(Unnamed(CLI::ExistingDirectory));
        if (bundled) {
            option->capture_default_str();
        }
    };
    std::string checkContent;
    int checkLevel = 0;
    bool checkAll = false;
    contentOption(check, checkContent, "Content folder with project.json");
    // The pointer is kept so that --all can exclude it; giving both is then a usage error. The
    // upper bound keeps the number within the int it is stored in.
    auto* levelOption =
        check->add_option("--level", checkLevel, "Only the level scene of this build index")
            ->check(WholeNumber(1, INT_MAX));
    check->add_flag("--all", checkAll, "Every level scene of the build list (the default)")
        ->excludes(levelOption);
    std::string checkMap;
    check
        ->add_option("--map", checkMap,
                     "Also draw each level checked, seen from above with the autopilot's way "
                     "through it, as DIR/<scene>.png, and all of them on DIR/contact-sheet.png "
                     "(DIR is made when missing)")
        ->type_name("DIR");

    auto* components = app.add_subcommand(
        "components", "List every component type a scene may use: its fields, their kinds, "
                      "defaults and limits, and its operations");
    components->footer("Exit status: 0 success, 1 the content's project.json does not load, 2 a "
                       "wrong command line.");
    std::string componentsContent;
    contentOption(components, componentsContent,
                  "Content folder with project.json (its layers name the layer masks)");
    auto* markdown =
        components->add_flag("--markdown", options.componentsMarkdown,
                             "Write the section of docs/levels.md, with its marker comments");
    components
        ->add_flag("--schema", options.componentsSchema,
                   "Write the JSON Schema of scene files, prefabs and project.json instead "
                   "(docs/content.schema.json)")
        ->excludes(markdown);

    auto* verify = app.add_subcommand(
        "verify", "Load every scene of the build list as a start does, and write the record "
                  "that lets a start with this program and this content skip those loads");
    verify->footer("Exit status: 0 every scene loads and the record is written, 1 a scene does "
                   "not load (nothing is written) or the record cannot be written, 2 a wrong "
                   "command line.");
    std::string verifyContent;
    contentOption(verify, verifyContent, "Content folder with project.json");
    std::string verifyRecord;
    verify
        ->add_option("--record", verifyRecord,
                     "Where the record goes. Default: beside the content folder, as "
                     "<folder>.check (share/runner/content.check), where every start looks "
                     "for it; the install and the package write it so")
        ->type_name("FILE");

    // Used for the help text only. When the folder cannot be determined, the help shows the
    // variable's name in its place.
    const std::optional<std::filesystem::path> player = PlayerDataFolder();
    const std::string playerText = player ? player->string() : "$XDG_DATA_HOME/runner";

    // Targets of play's options. They are turned into the types of PlayOptions after the parse,
    // where "not given" becomes an empty optional.
    bool headless = false;
    bool window = false;
    std::string content;
    std::string dataDir;
    int frames = 0;
    std::string screen = "1080x1920";
    std::string logFile;
    std::string saveScene;
    std::string inputScript;
    std::string record;
    std::string screenshot;
    std::string windowScript;

    // Kept for --window to exclude, so at most one of the two flags is set when the host is
    // chosen.
    auto* headlessFlag = play->add_flag(
        "--headless", headless,
        "Run without a window, frames of exactly 1/60 s (default when there is no usable display)");
    play->add_flag("--window", window,
                   "Play in a window or not at all: without a usable display, fail with status 1 "
                   "instead of running headless")
        ->excludes(headlessFlag);
    contentOption(play, content, "Content folder with project.json");
    play->add_option("--data-dir", dataDir,
                     "Folder of the settings file (the save). Default: in a window " + playerText +
                         "; headless a fresh temporary folder, removed at the end, so a headless "
                         "run never touches the save")
        ->type_name("DIR");
    play->add_option("--frames", frames,
                     "Frames to run, 0 to " + std::to_string(INT_MAX) +
                         ". Default: in a window until it is closed; headless " +
                         std::to_string(HeadlessDefaultFrames) +
                         " (one minute). 0: until the game quits; headless with the autopilot, "
                         "until the last level of the build list has been completed once")
        ->check(WholeNumber(0, INT_MAX));
    play->add_option("--screen", screen,
                     "Screen size in pixels the game lays out for, WIDTHxHEIGHT, each side 1 to " +
                         std::to_string(MaxScreenSide) +
                         " (in a window, the picture keeps its shape)")
        ->type_name("WxH")
        ->check(ScreenSize())
        ->capture_default_str();
    play->add_option("--log-file", logFile,
                     "Write the log here, one entry a line: level<TAB>message[<TAB>object]")
        ->type_name("FILE");
    play->add_option("--save-scene", saveScene,
                     "At the end, write the active scene in the scene file format")
        ->type_name("FILE");
    // The scripts are read, so they have to exist already. The paths of files to be written have
    // no such check, since those may not be there yet.
    play->add_option("--input", inputScript,
                     "Play the presses, moves and releases of this script (see the README)")
        ->type_name("FILE")
        ->check(Unnamed(CLI::ExistingFile));
    play->add_option("--record", record,
                     "Write what was played (the window's mouse or touch screen, the script or the "
                     "autopilot) to this file as an input script with its frame times, which "
                     "--input replays headless to the same end")
        ->type_name("FILE");
    play->add_flag("--autopilot", options.autopilot,
                   "In a window too, let the autopilot play (watch it) instead of the mouse");
    play->add_flag("--no-autopilot", options.noAutopilot,
                   "Headless without --input: leave the game alone instead of letting the "
                   "autopilot play");
    play->add_option("--screenshot", screenshot,
                     "In a window, save frame --screenshot-frame as a PNG file")
        ->type_name("FILE");
    play->add_option("--window-script", windowScript,
                     "In a window, play keys, focus changes, resizes, mouse events and "
                     "screenshots from this script (see the README)")
        ->type_name("FILE")
        ->check(Unnamed(CLI::ExistingFile));
    // Bound straight to `options`, so the default shown in the help is the one PlayOptions starts
    // with.
    play->add_option("--screenshot-frame", options.screenshotFrame,
                     "The frame --screenshot saves, counted from 0, 0 to " +
                         std::to_string(INT_MAX))
        ->check(WholeNumber(0, INT_MAX))
        ->capture_default_str();
    play->add_flag("--watch", options.watch,
                   "In a window, read the active level again when its scene file or a prefab "
                   "changes (F5 does it by hand); a bad edit is shown and the last good level "
                   "plays on, and losing focus does not pause");
    play->add_flag("--debug-shapes", options.debugShapes,
                   "In a window, start with the debug shapes shown (F1 toggles them)");
    play->add_flag("--verbose", options.verbose,
                   "Show every log entry on the console, not only the warnings and errors (the "
                   "--log-file has them all)");

    // The requests for help and the version are parse errors to CLI11 too, so their handlers have
    // to stand before the general one, which would otherwise report them as wrong usage.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        // The flag ends the parse where it stands; whatever else was given would be ignored.
        if (argc != 2) {
            return UsageError("--version takes nothing else; give it alone", "runner --help");
        }
        // The exception carries the text given to set_version_flag().
        std::printf("%s\n", e.what());
        return ExitSuccess;
    } catch (const CLI::ParseError& e) {
        // A command counts as parsed as soon as its name has been met, even when one of its
        // options failed afterwards. That is how the message can point to that command's own help.
        const bool playGiven = play->parsed();
        if (check->parsed()) {
            return UsageError(Describe(e, true, argc, argv), "runner check --help");
        }
        if (components->parsed()) {
            return UsageError(Describe(e, true, argc, argv), "runner components --help");
        }
        if (verify->parsed()) {
            return UsageError(Describe(e, true, argc, argv), "runner verify --help");
        }
        return UsageError(Describe(e, playGiven, argc, argv),
                          playGiven ? "runner play --help" : "runner --help");
    }

    // Nothing found and nothing given: say where the program looked, before anything runs.
    const CLI::App* command = check->parsed()        ? check
                              : components->parsed() ? components
                              : verify->parsed()     ? verify
                                                     : play;
    // Tested only after the parse, so the help, the version and usage errors work without any
    // content. A folder given by hand makes the bundled one unnecessary. The status is that of
    // failed work, as the command line itself was right.
    if (command->count("--content") == 0 && !bundled) {
        std::fprintf(stderr, "%s\n", NoContentMessage().c_str());
        return ExitFailure;
    }

    if (check->parsed()) {
        options.check = true;
        options.content = checkContent;
        // Copied only when given, so that the caller can tell "no level chosen" from a number.
        if (check->count("--level") > 0) {
            options.checkLevel = checkLevel;
        }
        if (check->count("--map") > 0) {
            options.checkMap = checkMap;
        }
        return std::nullopt;
    }
    if (components->parsed()) {
        options.components = true;
        options.content = componentsContent;
        return std::nullopt;
    }
    if (verify->parsed()) {
        options.verify = true;
        options.content = verifyContent;
        // Verify's own --record, unrelated to the option of the same name that play has.
        if (verify->count("--record") > 0) {
            options.verifyRecord = verifyRecord;
        }
        return std::nullopt;
    }
    options.host =
        headless ? HostChoice::Headless : (window ? HostChoice::Window : HostChoice::Automatic);
    options.content = content;
    if (!dataDir.empty()) {
        options.dataDir = dataDir;
    }
    // Asks whether the option was given instead of looking at the value: 0 is a valid request, to
    // run until the game quits, and differs from the default.
    if (play->count("--frames") > 0) {
        options.frames = frames;
    }
    // The result can be ignored: a size given by the user has passed this same function as a
    // validator, and the default has the right form.
    ParseScreen(screen, options.screen);
    // Empty text counts as not given.
    auto optionalPath = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional<std::filesystem::path>(text);
    };
    options.logFile = optionalPath(logFile);
    options.saveScene = optionalPath(saveScene);
    options.inputScript = optionalPath(inputScript);
    options.record = optionalPath(record);
    options.screenshot = optionalPath(screenshot);
    options.windowScript = optionalPath(windowScript);

    // Only an explicit --headless is refused. With the automatic choice it is not known yet
    // whether there will be a window.
    if (options.host == HostChoice::Headless) {
        for (const auto& [given, name] :
             {std::pair{options.screenshot.has_value(), "--screenshot"},
              std::pair{options.windowScript.has_value(), "--window-script"},
              std::pair{options.watch, "--watch"}}) {
            if (given) {
                return UsageError(std::string(name) +
                                      " needs a window; a headless run draws nothing",
                                  "runner play --help");
            }
        }
    }
    if (options.record) {
        // One file for two outputs would keep only the one written last.
        const auto normal = [](const std::filesystem::path& p) {
            std::error_code ec;
            // Makes "out/../run.txt" and "run.txt" equal before they are compared. It works on the
            // path's text, so the files need not exist, and the error code keeps a failure from
            // throwing.
            return std::filesystem::absolute(p, ec).lexically_normal();
        };
        const auto same = [&](const std::optional<std::filesystem::path>& other) {
            // An output that was not given matches nothing. Reading options.record is valid
            // because this whole block runs only when it is set.
            return other && normal(*other) == normal(*options.record);
        };
        for (const auto& [other, name] : {std::pair{&options.saveScene, "--save-scene"},
                                          std::pair{&options.logFile, "--log-file"},
                                          std::pair{&options.screenshot, "--screenshot"}}) {
            if (same(*other)) {
                return UsageError(std::string("--record and ") + name + " name the same file",
                                  "runner play --help");
            }
        }
    }
    // Frames count from 0, so --frames 10 runs frames 0 to 9: a screenshot of frame 9 is accepted,
    // one of frame 10 refused. With --frames 0 or none there is no last frame to compare with.
    if (options.screenshot && options.frames && *options.frames > 0 &&
        *options.frames <= options.screenshotFrame) {
        return UsageError("--screenshot-frame " + std::to_string(options.screenshotFrame) +
                              " is never reached with --frames " + std::to_string(*options.frames) +
                              " (frames 0 to " + std::to_string(*options.frames - 1) + " run)",
                          "runner play --help");
    }
    return std::nullopt;
}

} // namespace Runner
