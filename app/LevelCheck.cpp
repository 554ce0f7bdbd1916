/*
 * Turns played levels into table rows and, when asked, into maps. RunCheck loads the project,
 * checks the options and walks the build list; it first builds a scene on its own, then hands its
 * index to CheckLevel, which plays it in a runtime and data folder made for that level. CheckLevel
 * learns the outcome from the shared LevelInfo events through a Listener on its stack, and
 * measures position and pose itself after a frame has run. The same frames feed the LevelMap, if
 * one is passed: ReadLevel when the level appears, Follow while it runs, Failed on a failure, and
 * Ended while the scene is still there.
 */
#include "app/LevelCheck.h"

#include "app/Autopilot.h"
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/LevelAhead.h"
#include "app/LevelMap.h"
#include "app/StopSignals.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/TriggerRelay.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "engine/scene/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Label.h"
#include "game/Game.UI/LevelName.h"
#include "game/Game/Coin.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Morphing/Scale.h"
#include "game/Running/DeadZone.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

#include <cstdio>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace Runner {

namespace {

// Longer than any level should take: a level still running then counts as not beaten.
constexpr int kFrameLimit = 6000;

// What one level's play leaves for its line in the table. The defaults stand for a level that
// never got going, so a scene that does not load still prints as a full row with zeros.
struct Row {
    std::string title;
    std::string result;
    // From the level's first frame to the finish; stays 0 when the finish was not reached.
    int frames = 0;
    int coinsTaken = 0;
    int coins = 0;
    // The sum over the points passed, not the mean: RunCheck divides it by `poses` and prints "-"
    // when that is 0.
    double poseError = 0;
    int poses = 0;
    bool beaten = false;
    bool stopped = false; // by a signal, before the level's end: not checked
    // The autopilot's word on poses it could not reach, and the relays never triggered.
    std::vector<std::string> notes;
};

// "Parent/Child", as scene files name objects.
std::string PathOf(const Engine::SceneObject& object) {
    std::string path = object.Name();
    // Climbs from the object to its root and puts each parent in front, so the root ends up first.
    for (const Engine::SceneObject* p = object.Parent(); p != nullptr; p = p->Parent()) {
        path = p->Name() + "/" + path;
    }
    return path;
}

// "Track/CameraStop1 (StopFollow)": where a relay is and what it would have done.
std::string RelayName(const Engine::TriggerRelay& relay) {
    std::string calls;
    for (const Engine::RelayCall& call : relay.OnEnter()) {
        // The separator goes before every operation but the first; a relay without calls gives
        // empty brackets.
        calls += (calls.empty() ? "" : ", ") + call.operation;
    }
    return fmt::format("{} ({})", PathOf(relay.GetSceneObject()), calls);
}

// What fails a level nearest to the character: an obstacle or a dead zone.
std::string FailedBy(Engine::Runtime& runtime, glm::vec3 at) {
    const int obstacle = runtime.GetProject().LayerIndex("Obstacle");
    std::string best = "nothing in reach";
    float bestDistance = 1e9f;
    for (const auto& o : runtime.ActiveScene().Objects()) {
        const auto* box = o->GetComponent<Engine::BoxCollider>();
        const bool deadZone = o->GetComponent<Running::DeadZone>() != nullptr;
        if (box == nullptr || (!deadZone && o->Layer() != obstacle)) {
            continue;
        }
        const Box b = WorldBox(*box);
        // Distance from a point to a box. On each axis at most one of `lo - at` and `at - hi` is
        // positive, and both are negative inside. With a box from 1 to 2 and the character at 0.4
        // they are 0.6 and -1.6, so that axis adds 0.6; a point inside the box has distance 0.
        const float d = glm::length(glm::max(glm::max(b.lo - at, at - b.hi), glm::vec3(0)));
        if (d < bestDistance) {
            bestDistance = d;
            // LevelMap::Draw finds the culprit by comparing the end of this text with its items'
            // paths, so the path must stay last, with a space before it.
            best = (deadZone ? "dead zone " : "obstacle ") + PathOf(*o);
        }
    }
    return best;
}

// Hears the level hub while one level is played.
struct Listener {
    bool completed = false;
    bool failed = false;
    int coins = 0;
    // -1 until the finish is reached, as frame 0 could be a real frame number.
    int finishFrame = -1;
    void OnCompleted() { completed = true; }
    void OnFailed() { failed = true; }
    // Read from the same counter as `startFrame` in CheckLevel, so that their difference is the
    // time spent in the level.
    void OnFinish() { finishFrame = Engine::Time::FrameCount(); }
    void OnCoin(glm::vec3) { ++coins; }
};

// Plays one level through the normal start of the game: scene 0 loads first and the stored level
// id leads on to the level. `map` may be null. A content error met while playing ends up in the
// row's result, while a level cut short by a signal comes back with `stopped` set and its other
// fields not meant for printing.
Row CheckLevel(const std::filesystem::path& content, int index, LevelMap* map) {
    // Declared before the runtime, so it is destroyed after it: the autopilot's callback keeps a
    // reference to this row and adds notes during play.
    Row row;
    // Also ahead of the runtime, so that the folder outlives the runtime that is set up to use it.
    TemporaryDataFolder data;
    Engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = data.Path();
    Engine::Runtime runtime(config);
    // The level id that the bootstrap's loader turns into this scene.
    runtime.Store().SetInt("LevelId", index);
    runtime.GetSystem<Engine::InputSystem>()->SetDevice(std::make_unique<Autopilot>(
        false, [&row](const Morphing::Guide::PosePoint& point, glm::vec2 aimed) {
            const glm::vec2 best = point.BestPose();
            row.notes.push_back(
                fmt::format("pose point {} asks ({:.2f}, {:.2f}), out of reach "
                            "on the line it is passed on; aimed at ({:.2f}, {:.2f})",
                            PathOf(point.GetSceneObject()), best.x, best.y, aimed.x, aimed.y));
        }));
    Listener listener;
    using Shared::LevelInfo;
    // The events belong to LevelInfo, not to this runtime, and they hold the address of a local.
    // Every subscription here needs its match at the end of the function, before `listener` goes
    // out of scope.
    LevelInfo::LevelCompletedEvent.Subscribe<&Listener::OnCompleted>(&listener);
    LevelInfo::LevelFailedEvent.Subscribe<&Listener::OnFailed>(&listener);
    LevelInfo::FinishReachedEvent.Subscribe<&Listener::OnFinish>(&listener);
    LevelInfo::CoinGainEvent.Subscribe<&Listener::OnCoin>(&listener);

    std::vector<const Morphing::Guide::PosePoint*> points;
    std::vector<const Engine::TriggerRelay*> relays;
    const Morphing::Scale* scale = nullptr;
    bool inLevel = false;
    float lastZ = 0;
    int startFrame = 0;
    if (runtime.LoadSceneNow(0)) {
        // The limit counts the frames before the level appears as well. Completion and failure are
        // raised inside RunFrame, so the rest of that same pass still sees them before this
        // condition ends the loop.
        for (int frame = 0; frame < kFrameLimit && !listener.completed && !listener.failed;
             ++frame) {
            if (StopSignals::Received() != 0) {
                row.stopped = true;
                break;
            }
            runtime.RunFrame();
            if (runtime.LastContentError()) {
                break;
            }
            // True once, on the first frame that ends with the level active. The lists are
            // gathered here and not again, so objects that come into the scene later are neither
            // counted nor measured.
            if (!inLevel && runtime.ActiveSceneIndex() == index) {
                inLevel = true;
                startFrame = Engine::Time::FrameCount();
                for (const auto& o : runtime.ActiveScene().Objects()) {
                    row.coins += o->GetComponent<Game::Coin>() ? 1 : 0;
                    if (const auto* p = o->GetComponent<Morphing::Guide::PosePoint>()) {
                        points.push_back(p);
                    }
                    if (const auto* s = o->GetComponent<Morphing::Scale>()) {
                        scale = s;
                    }
                    if (const auto* r = o->GetComponent<Engine::TriggerRelay>()) {
                        relays.push_back(r);
                    }
                }
                if (map != nullptr) {
                    map->ReadLevel(runtime);
                }
            }
            // There may be no player while the scenes change; such a frame has no position to
            // measure, and `lastZ` keeps its value.
            const Shared::Player* player = LevelInfo::Player.Get();
            if (!inLevel || player == nullptr) {
                continue;
            }
            const glm::vec3 at = player->GetTransform().Position();
            if (map != nullptr) {
                map->Follow(at, scale != nullptr ? scale->Value() : glm::vec2(0));
            }
            // The pose the character has as it passes each point.
            for (const auto* p : points) {
                const float z = p->GetTransform().Position().z;
                // The range is open at its near end and closed at its far end, so a point is
                // counted once while the character runs forward. Going from z 9.8 to 10.1 passes a
                // point at 10.0; in the next frame `lastZ` is 10.1 and the point no longer
                // matches. As `lastZ` starts at 0, a point at z 0 or behind it is not measured.
                if (scale != nullptr && z > lastZ && z <= at.z) {
                    row.poseError += glm::length(scale->Value() - p->BestPose());
                    ++row.poses;
                }
            }
            lastZ = at.z;
            // Handled in the frame of the failure, while the position is still the one where it
            // happened. Follow has already run, so the drawn path reaches the failure too.
            if (listener.failed) {
                const std::string by = FailedBy(runtime, at);
                row.result = "failed: " + by;
                if (map != nullptr) {
                    map->Failed(at, by);
                }
            }
        }
    }
    // The relay pointers belong to the level's scene, so they are read after the loop only if that
    // scene is still the active one.
    if (inLevel && runtime.ActiveSceneIndex() == index) {
        if (map != nullptr) {
            // Has to come after the last Follow, which sets how far the character got, and before
            // the scene goes, since it asks which coins are still switched on.
            map->Ended();
        }
        for (const auto& o : runtime.ActiveScene().Objects()) {
            const auto* label = o->GetComponent<Engine::Label>();
            if (label != nullptr && o->GetComponent<Game::UI::LevelName>() != nullptr) {
                row.title = label->Text();
            }
        }
        // A relay the run never met is a trigger no player meets either (placed past the
        // finish, off the track) or one the autopilot steers round: the designer should know.
        std::string missed;
        for (const Engine::TriggerRelay* r : relays) {
            if (!r->Fired()) {
                missed += (missed.empty() ? "" : ", ") + RelayName(*r);
            }
        }
        if (!missed.empty()) {
            row.notes.push_back("never triggered: " + missed);
        }
    }
    // A content error outranks the events, so a level that completed with one is not reported as
    // beaten. A failure keeps the result written inside the loop.
    if (const auto& error = runtime.LastContentError()) {
        row.result = "does not load: " + error->Describe();
    } else if (listener.completed) {
        row.beaten = true;
        // DrawContactSheet compares with this exact text to choose the caption's colour.
        row.result = "beaten";
    } else if (!listener.failed) {
        row.result = inLevel ? "failed: not finished in time" : "failed: never started";
    }
    row.frames = listener.finishFrame >= 0 ? listener.finishFrame - startFrame : 0;
    row.coinsTaken = listener.coins;
    // Done before Quit, so that nothing raised while the runtime shuts down is counted for this
    // level.
    LevelInfo::LevelCompletedEvent.Unsubscribe<&Listener::OnCompleted>(&listener);
    LevelInfo::LevelFailedEvent.Unsubscribe<&Listener::OnFailed>(&listener);
    LevelInfo::FinishReachedEvent.Unsubscribe<&Listener::OnFinish>(&listener);
    LevelInfo::CoinGainEvent.Unsubscribe<&Listener::OnCoin>(&listener);
    runtime.Quit();
    return row;
}

} // namespace

int RunCheck(const CheckOptions& options) {
    Engine::Project project;
    try {
        project = Engine::Project::Load(options.content);
    } catch (const Engine::ContentException& e) {
        std::fprintf(stderr, "runner: bad content: %s\n", e.Error().Describe().c_str());
        return ExitFailure;
    }
    const int count = static_cast<int>(project.BuildList().size());
    // Entry 0 of the build list is the scene the game starts from, not a level. With 5 entries the
    // levels are 1 to 4, and `--level 5` is a usage error.
    if (options.level && (*options.level < 1 || *options.level >= count)) {
        std::fprintf(stderr, "runner: --level %d: the level scenes are 1 to %d\n", *options.level,
                     count - 1);
        return ExitUsage;
    }
    // Ctrl-C or SIGTERM stops the check between two frames; the level's data folder is
    // removed as the level returns, and no row is printed for a level not played out.
    const StopSignals signals;
    // The log of the games played would drown the rows; only errors are shown.
    auto console = std::make_shared<Engine::ConsoleSink>();
    console->minLevel = Engine::LogLevel::Error;
    Engine::Log::AddSink(console);

    std::vector<SheetEntry> sheet;
    if (options.map) {
        std::error_code error;
        // A folder that already exists is not an error here; the error code form reports problems
        // without throwing.
        std::filesystem::create_directories(*options.map, error);
        if (error) {
            std::fprintf(stderr, "runner: cannot make the map folder '%s': %s\n",
                         options.map->c_str(), error.message().c_str());
            return ExitFailure;
        }
    }
    bool mapsWritten = true;
    // Called only when a map folder was given, as it reads `*options.map`. A file that cannot be
    // written does not stop the check but makes the final exit code a failure.
    const auto writeMap = [&](const Picture& picture, const std::string& name) {
        const std::filesystem::path file = *options.map / (name + ".png");
        if (auto problem = picture.WritePng(file)) {
            std::fprintf(stderr, "runner: cannot write the map '%s': %s\n", file.c_str(),
                         problem->c_str());
            mapsWritten = false;
        }
    };

    std::printf("%-5s %-14s %-28s %-46s %7s %7s %10s\n", "index", "scene", "title", "result",
                "frames", "coins", "pose error");
    bool allBeaten = true;
    const auto stopped = [](int level) {
        const int signal = StopSignals::Received();
        // Pushes out the rows already printed, so that they come before the message on stderr when
        // both go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr,
                     "runner: stopped by %s; level %d and the levels after it were not checked\n",
                     StopSignals::Name(signal), level);
        return StopSignals::ExitCode(signal);
    };
    // One level when it was named, else all from 1 on. A project with no level scenes skips the
    // loop and counts as a success.
    for (int i = options.level.value_or(1); i <= options.level.value_or(count - 1); ++i) {
        if (StopSignals::Received() != 0) {
            return stopped(i);
        }
        const auto& entry = project.BuildList()[static_cast<size_t>(i)];
        Row row;
        LevelMap map;
        try {
            // A scene that does not build is reported as it stands, before any play.
            Engine::SceneFiles::Load(project, entry.file, entry.name, i);
            row = CheckLevel(options.content, i, options.map ? &map : nullptr);
        } catch (const Engine::ContentException& e) {
            row.result = "does not load: " + e.Error().Describe();
        }
        // Must come before the row is judged or printed: its result describes a level that was cut
        // off, not one that was lost.
        if (row.stopped) {
            return stopped(i);
        }
        allBeaten = allBeaten && row.beaten;
        const std::string pose =
            row.poses > 0 ? fmt::format("{:.3f}", row.poseError / row.poses) : "-";
        std::printf("%-5d %-14s %-28s %-46s %7d %3d/%-3d %10s\n", i, entry.name.c_str(),
                    row.title.c_str(), row.result.c_str(), row.frames, row.coinsTaken, row.coins,
                    pose.c_str());
        for (const std::string& note : row.notes) {
            std::printf("      %s\n", note.c_str());
        }
        // A level can take a while, so each row is shown as soon as it is known, even through a
        // pipe.
        std::fflush(stdout);
        if (options.map) {
            SheetEntry tile{i, row.title.empty() ? entry.name : row.title, row.result, {}};
            // Without a level read there is nothing to draw. The entry then keeps no picture, and
            // the contact sheet shows a plain box above its caption.
            if (map.Read()) {
                tile.map = map.Draw({row.title, entry.name, row.result, row.coinsTaken});
                writeMap(*tile.map, entry.name);
            }
            sheet.push_back(std::move(tile));
        }
    }
    if (options.map) {
        // Drawn after the last level, so a check stopped by a signal leaves the single maps
        // written so far but no sheet.
        writeMap(DrawContactSheet(sheet), "contact-sheet");
    }
    return allBeaten && mapsWritten ? ExitSuccess : ExitFailure;
}

} // namespace Runner
