// The program against files made to break it: each must give its one clear error (or the
// documented behaviour), exit with 1 (never abort, crash or hang) and lose nothing.
#include "engine/store/SettingsStore.h"
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A small project the runner can play: one scene with a prefab instance and a material.
struct Content {
    // Sets up content that loads without error, so a test that then overwrites a single file knows
    // any refusal comes from that file. The scene reaches both the prefab and the material, so
    // breaking either one is enough to break the scene.
    Content() {
        // "Player" is the one tag and 8 the one numbered layer set here; tests that use the tag
        // "Nobody" or the layer "Sky" rely on those names being absent.
        dir.Write("content/project.json", R"({"scenes": ["scenes/Main.json"], "tags": ["Player"],
                                              "layers": {"8": "Ground"}, "fixedStep": 0.02})");
        dir.Write("content/scenes/Main.json", R"({"objects": [
            {"name": "Thing", "transform": {"position": [0, 1, 0]},
             "components": [{"type": "Renderer", "_mesh": "cube",
                             "_material": "materials/Paint.json"}]},
            {"prefab": "prefabs/Part.json"}]})");
        dir.Write("content/prefabs/Part.json",
                  R"({"name": "Part", "transform": {"position": [1, 0, 0]}})");
        dir.Write("content/materials/Paint.json", R"({"color": [1, 0, 0, 1]})");
        // This script is not named by the project or the scene; it takes part only when a test
        // passes its path with --input.
        dir.Write("content/input/tap.json",
                  R"({"events": [{"frame": 1, "do": "press", "at": [10, 10]},
                                  {"frame": 2, "do": "release"}]})");
        // Created before any run because tests plant settings files, links and FIFOs here first,
        // and those calls do not make missing parent folders.
        fs::create_directories(Data());
    }
    fs::path Root() const { return dir.Path() / "content"; }
    // A sibling of the content folder, not a part of it, so what a run writes here does not change
    // the content being checked.
    fs::path Data() const { return dir.Path() / "data"; }
    fs::path Settings() const { return Data() / "settings.json"; }
    // Paths are relative to the content folder; files planted outside it go through dir.Write
    // instead.
    void Write(const std::string& relative, const std::string& text) const {
        dir.Write("content/" + relative, text);
    }

    struct Result {
        int exitCode = -1; // -1 when the program did not exit by itself
        std::string errors;
    };
    // Runs the program headless on this content; a program that hangs is stopped after 30 s
    // and counts as not having exited.
    Result Run(const std::string& extra = "") const { return RunOn(Root(), extra); }
    // Runs the program through the shell, drops its standard output and returns its standard error
    // with the exit status. Each run truncates the same stderr.txt, so a Result holds the errors
    // of its own run alone. `extra` goes into the command unquoted, because it may hold several
    // arguments; a caller that puts a path in it must quote the path.
    Result RunOn(const fs::path& content, const std::string& extra) const {
        const fs::path err = dir.Path() / "stderr.txt";
        using TestSupport::ShellQuote;
        // KILL cannot be caught or ignored, so even a program stuck in a read ends after 30
        // seconds and the test fails instead of hanging with it.
        const std::string command = "timeout -s KILL 30 " + ShellQuote(RUNNER_BINARY) +
                                    " play --headless --no-autopilot --frames 5 --content " +
                                    ShellQuote(content.string()) + " --data-dir " +
                                    ShellQuote(Data().string()) + " " + extra + " >/dev/null 2>" +
                                    ShellQuote(err.string());
        const int status = std::system(command.c_str());
        Result r;
        r.errors = TestSupport::ReadFile(err);
        // Statuses from 124 up are left as -1: timeout uses 124 to 127 for its own outcomes, and a
        // program ended by a signal shows as 128 plus the signal number, for example 134 for an
        // abort. If the shell itself reports a signal, WIFEXITED is false and the result is -1
        // too. A crash can therefore not pass for an exit with 1.
        if (WIFEXITED(status) && WEXITSTATUS(status) < 124) {
            r.exitCode = WEXITSTATUS(status);
        }
        return r;
    }

    TestSupport::TempDir dir;
};

void WriteAll(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the program is started. Binary mode keeps them exactly as given.
    std::ofstream(path, std::ios::binary) << text;
}

// Counts newline characters, so text after the last newline is not counted: "a\nb" gives 1 and an
// empty text gives 0.
int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Deep(2) is "[[]]": balanced, so depth is the sole thing wrong with it. In the scene case the
// outer object is level 1 and its first bracket stands in column 13, so the bracket that opens
// level 257 stands in column 13 + 255 = 268, the place the error must name.
std::string Deep(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A scene whose one object draws the mesh file meshes/M.gltf.
void UseMesh(Content& c) {
    // Writes the scene but not the mesh file, so a caller can put a FIFO or an oversized file at
    // meshes/M.gltf afterwards.
    c.Write("scenes/Main.json", R"({"objects": [{"name": "Hat", "components": [
        {"type": "Renderer", "_meshFile": "meshes/M.gltf"}]}]})");
}

// meshes/M.gltf: one triangle whose positions are read by an accessor of `count` elements
// from a buffer at `uri` (36 bytes of meshes/M.bin unless told).
void WriteMesh(Content& c, const std::string& count, const std::string& uri = "M.bin") {
    UseMesh(c);
    // 36 bytes are three vertices of three 4-byte floats, so a count of 3 fits the buffer exactly
    // and leaves the uri as the only fault.
    c.Write("meshes/M.bin", std::string(36, '\0'));
    // `count` is pasted in as text so that it can exceed what an integer type holds. With
    // 6148914691236517206 elements of 12 bytes the size is 2^66 + 8, which wraps to 8 in 64 bits
    // and would seem to fit in 36; the check must not trust the wrapped product. `uri` is pasted
    // without escaping, so it must not hold quotes or backslashes.
    c.Write("meshes/M.gltf", R"({"asset": {"version": "2.0"},
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "type": "VEC3", "count": )" +
                                 count + R"(}],
        "bufferViews": [{"buffer": 0, "byteLength": 36}],
        "buffers": [{"uri": ")" + uri +
                                 R"(", "byteLength": 36}]})");
}

// Whether any process opens, reads or writes the watched files (inotify sees every
// process's opens, and a stat is not one): for files planted outside the folders the
// program may use.
class OpenWatch {
public:
    // The files must exist already, because a watch is placed on the file itself and not on its
    // name. That also means an open through a link or another spelling of the path is seen. If
    // inotify_init1 fails, fd_ is -1 and the expectation below fails for each file, so a dead
    // watch does not pass for a quiet one.
    explicit OpenWatch(const std::vector<fs::path>& files)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const fs::path& f : files) {
            // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in
            // a constructor.
            EXPECT_GE(::inotify_add_watch(fd_, f.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0) << f;
        }
    }
    ~OpenWatch() { ::close(fd_); }
    // A copy would share the descriptor and close it a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    // Reading takes the waiting events out of the queue, so a second call tells only of what
    // happened since the first. With nothing waiting, the non-blocking read returns -1 at once and
    // the answer is false.
    bool Touched() const {
        alignas(inotify_event) char buffer[4096];
        return ::read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_;
};

// Replaces whatever file is at the path, as mkfifo fails when the name is taken, and makes the
// parent folder, which the sprite case needs. A failed ASSERT returns from this helper alone; the
// test that called it carries on.
void MakeFifo(const fs::path& path) {
    fs::remove(path);
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// The content cases: the program refuses to start, with one line naming the file, the
// place and the reason, and exits with 1.
struct Refused {
    const char* name;
    // Called on a fresh Content before the run, to break it in one way.
    std::function<void(Content&)> make;
    const char* error; // a part of the one line
    // The text "--input INPUT" stands for the input script's path, which is not known until the
    // case's Content exists; the loop puts the real path in.
    const char* extra = "";
};

TEST(HostileFilesTest, ContentThatMustBeRefusedGivesOneLineAndExitsWithOne) {
    // A complete scene of 15 characters followed by spaces up to 9437184 bytes. The JSON is valid,
    // so size is the only ground for refusing it, against a limit of 8388608.
    std::string big(9 << 20, ' ');
    big.replace(0, 15, R"({"objects": []})");
    const Refused cases[] = {
        {"1e400 in a scene",
         [](Content& c) {
             c.Write("scenes/Main.json", "{\"objects\": [{\"name\": \"A\",\n \"transform\": "
                                         "{\"position\": [1e400, 0, 0]}}]}");
         },
         "scenes/Main.json:2:29: field '/objects/0/transform/position/0': the number 1e400 is too "
         "large to be read"},
        {"1e400 in project.json",
         [](Content& c) {
             c.Write("project.json", R"({"scenes": ["scenes/Main.json"], "fixedStep": 1e400})");
         },
         "project.json:1:47: field '/fixedStep': the number 1e400 is too large to be read"},
        {"1e400 in a prefab",
         [](Content& c) {
             c.Write("prefabs/Part.json",
                     R"({"name": "Part", "transform": {"scale": [1, -1e400, 1]}})");
         },
         "prefabs/Part.json:1:45: field '/transform/scale/1': the number -1e400 is too large"},
        {"1e400 in a material",
         [](Content& c) { c.Write("materials/Paint.json", R"({"color": [1e400, 0, 0, 1]})"); },
         "in the material materials/Paint.json:1:12: field '/color/0': the number 1e400 is too "
         "large"},
        {"1e400 in an input script",
         [](Content& c) {
             c.Write("input/tap.json", R"({"events": [{"frame": 1e400, "do": "release"}]})");
         },
         "input/tap.json:1:23: field '/events/0/frame': the number 1e400 is too large",
         "--input INPUT"},
        {"nesting 100,000 deep in a scene",
         [](Content& c) { c.Write("scenes/Main.json", "{\"objects\": " + Deep(100000) + "}"); },
         "scenes/Main.json:1:268: values nested more than 256 deep"},
        {"a FIFO as a prefab",
         [](Content& c) {
             // The plain prefab has to go first, because mkfifo does not replace a file. Opening a
             // FIFO for reading normally waits for a writer and none comes here, so the type has
             // to be found out before a blocking open.
             fs::remove(c.Root() / "prefabs/Part.json");
             ASSERT_EQ(::mkfifo((c.Root() / "prefabs/Part.json").c_str(), 0644), 0);
         },
         "prefab 'prefabs/Part.json': cannot read the prefab: it is a FIFO, not a regular file"},
        {"a device as a scene",
         [](Content& c) {
             // Reading /dev/zero never reaches an end. The expected refusal is about where the
             // link leads, so it must come from resolving the path and not from the kind of file
             // found there.
             fs::remove(c.Root() / "scenes/Main.json");
             fs::create_symlink("/dev/zero", c.Root() / "scenes/Main.json");
         },
         "leads outside the content folder"},
        {"a scene larger than any level", [&big](Content& c) { c.Write("scenes/Main.json", big); },
         "cannot read the scene file: it is 9437184 bytes; at most 8388608 are read"},
        {"a fixed step that would take 1e43 steps a frame",
         [](Content& c) {
             // Positive and finite, so a check for zero or less would let it through; the lower
             // bound of 0.001 is what stops it.
             c.Write("project.json", R"({"scenes": ["scenes/Main.json"], "fixedStep": 1e-45})");
         },
         "field '/fixedStep': expected a number of seconds from 0.001 to 0.1, got 1e-45"},
        {"a position beyond the float range",
         [](Content& c) {
             // 1e39 can be read as a double but is above the largest float, about 3.4e38. It
             // therefore passes the number reader that stops 1e400 and has to be caught when the
             // position is converted.
             c.Write("scenes/Main.json",
                     R"({"objects": [{"name": "A", "transform": {"position": [1e39, 0, 0]}}]})");
         },
         "field '/objects/0/transform/position': item 0: 1e+39 is too large a number"},
        {"prefabs that fan out to ten million objects",
         [](Content& c) {
             // F0 to F5 each name the next prefab ten times and F6 has no children, so seven small
             // files describe 1 + 10 + ... + 1000000 = 1111111 objects. There is no cycle here;
             // the limit on the object count is what must end the loading.
             for (int level = 0; level < 7; ++level) {
                 std::string children;
                 for (int i = 0; i < 10; ++i) {
                     children += std::string(i ? ", " : "") + "{\"prefab\": \"prefabs/F" +
                                 std::to_string(level + 1) + ".json\"}";
                 }
                 c.Write("prefabs/F" + std::to_string(level) + ".json",
                         "{\"name\": \"F\", \"children\": [" + (level < 6 ? children : "") + "]}");
             }
             c.Write("scenes/Main.json", R"({"objects": [{"prefab": "prefabs/F0.json"}]})");
         },
         "the scene makes more than 50000 objects (prefab instances included)"},
        {"NUL in a prefab's file name",
         [](Content& c) {
             c.Write("scenes/Main.json",
                     R"({"objects": [{"prefab": "prefabs/Part.json\u0000junk"}]})");
         },
         "field '/objects/0/prefab': a file name may not contain a NUL character"},
        {"NUL in an object's name",
         [](Content& c) { c.Write("scenes/Main.json", R"({"objects": [{"name": "A\u0000B"}]})"); },
         "field '/objects/0/name': a name may not contain a NUL character"},
        {"a terminal escape in a tag",
         [](Content& c) {
             // The JSON escapes decode to terminal control sequences and U+2028, a line separator.
             // The message must show them as visible text, as it quotes a name that comes from the
             // content.
             c.Write("scenes/Main.json",
                     R"({"objects": [{"name": "A", "tag": "\u001b[2J\u001b[31mred\u2028"}]})");
         },
         "unknown tag '\\x1b[2J\\x1b[31mred\\u2028'"},
        {"a key in the wrong case in project.json",
         [](Content& c) {
             // The value 0.01 is in range, so the spelling of the key is the sole fault; ignoring
             // the unknown key would silently leave the step at another value.
             c.Write("project.json", R"({"scenes": ["scenes/Main.json"], "fixedstep": 0.01})");
         },
         "unknown key 'fixedstep'; did you mean 'fixedStep'?"},
        {"a layer number with a sign",
         [](Content& c) {
             // This and the next two cases are texts a lenient number parser accepts, as 13, 14
             // and 8. A layer key must be the plain decimal form.
             c.Write("project.json", R"({"scenes": ["scenes/Main.json"], "layers": {"+13": "A"}})");
         },
         "'+13' is not a layer number"},
        {"a layer number with letters after it",
         [](Content& c) {
             c.Write("project.json",
                     R"({"scenes": ["scenes/Main.json"], "layers": {"14abc": "A"}})");
         },
         "'14abc' is not a layer number"},
        {"a layer number with a leading zero",
         [](Content& c) {
             // Taking "08" would give layer 8 two spellings, and so two different keys for one
             // layer.
             c.Write("project.json", R"({"scenes": ["scenes/Main.json"], "layers": {"08": "A"}})");
         },
         "'08' is not a layer number"},
        {"an accessor count whose size wraps",
         [](Content& c) { WriteMesh(c, "6148914691236517206"); },
         "the mesh 'meshes/M.gltf' has an accessor of 6148914691236517206 elements beyond its "
         "buffer view"},
        {"an accessor count of 2^63", [](Content& c) { WriteMesh(c, "9223372036854775808"); },
         "field '/objects/0/components/0/_meshFile': the mesh 'meshes/M.gltf'"},
        {"a glTF buffer outside the content folder",
         [](Content& c) { WriteMesh(c, "3", "../../outside.bin"); },
         "the mesh 'meshes/M.gltf' names a buffer that cannot be read: "
         "'meshes/../../outside.bin' leads outside the content folder"},
        {"a glTF buffer climbing to the password file",
         [](Content& c) { WriteMesh(c, "3", "../../../../../../../../../../etc/passwd"); },
         "leads outside the content folder"},
        {"a glTF buffer naming a folder", [](Content& c) { WriteMesh(c, "3", "."); },
         "cannot read the buffer 'meshes/.': it is a folder, not a regular file"},
        {"a FIFO as a glTF buffer",
         [](Content& c) {
             // WriteMesh comes first because it writes a plain M.bin, which MakeFifo then
             // replaces.
             WriteMesh(c, "3");
             MakeFifo(c.Root() / "meshes/M.bin");
         },
         "cannot read the buffer 'meshes/M.bin': it is a FIFO, not a regular file"},
        {"a FIFO as a glTF file",
         [](Content& c) {
             UseMesh(c);
             MakeFifo(c.Root() / "meshes/M.gltf");
         },
         "cannot read the mesh 'meshes/M.gltf': it is a FIFO, not a regular file"},
        {"a glTF file larger than any mesh",
         [](Content& c) {
             UseMesh(c);
             // 33554433 bytes, one more than the limit, so the case also pins the limit exactly.
             c.Write("meshes/M.gltf", std::string((32 << 20) + 1, ' '));
         },
         "cannot read the mesh 'meshes/M.gltf': it is 33554433 bytes; at most 33554432"},
        {"a FIFO as a sprite",
         [](Content& c) {
             c.Write("scenes/Main.json", R"({"objects": [{"name": "Icon", "components": [
                 {"type": "UI.Image", "_sprite": "sprites/S.png"}]}]})");
             // The default content has no sprites folder; MakeFifo creates it.
             MakeFifo(c.Root() / "sprites/S.png");
         },
         "cannot read the sprite 'sprites/S.png': it is a FIFO, not a regular file"},
        {"bytes after a NUL in a scene",
         [](Content& c) {
             // The length 28 is given because a string made from the literal alone would end at
             // the NUL: 15 characters of scene, a newline, the NUL and 11 characters after it.
             // What precedes the NUL is a valid scene, so a reader that stopped there would accept
             // the file.
             c.Write("scenes/Main.json", std::string("{\"objects\": []}\n\0 not json {", 28));
         },
         "scenes/Main.json:2:1: a NUL byte, which no JSON text holds"},
        {"a build-list entry naming a folder",
         [](Content& c) { c.Write("project.json", "{\"scenes\":\n  [\"scenes\"]}"); },
         "project.json:2:4: field '/scenes/0': 'scenes': cannot read the scene file: it is a "
         "folder"},
        {"a misspelt build-list entry",
         [](Content& c) { c.Write("project.json", R"({"scenes": ["scenes/Mian.json"]})"); },
         "project.json:1:13: field '/scenes/0': 'scenes/Mian.json': cannot read the scene "
         "file: No such file or directory"},
        {"an animator joint path with nothing below the avatar",
         [](Content& c) {
             // "Arm" is a child of the avatar and resolves, so the error must name index 1, the
             // second joint.
             c.Write("scenes/Main.json", R"({"objects": [{"name": "Figure",
                 "children": [{"name": "Arm"}],
                 "components": [{"type": "Animator", "_avatar": "Figure",
                                 "_joints": [{"path": "Arm"}, {"path": "NoSuchObject"}]}]}]})");
         },
         "field '/objects/0/components/0/_joints/1/path': the avatar 'Figure' has no object at "
         "the joint path 'NoSuchObject'"},
        {"a key twice in one object",
         [](Content& c) {
             // The newline puts the second "name" at 2:2, which shows that the place given is that
             // of the repeated key and not of the first one.
             c.Write("scenes/Main.json", "{\"objects\": [{\"name\": \"A\",\n \"name\": \"B\"}]}");
         },
         "scenes/Main.json:2:2: field '/objects/0/name': the key \"name\" appears twice"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so neither a broken file nor anything a run leaves behind
        // reaches the next case.
        Content content;
        c.make(content);
        std::string extra = c.extra;
        if (extra == "--input INPUT") {
            extra =
                "--input " + TestSupport::ShellQuote((content.Root() / "input/tap.json").string());
        }
        const Content::Result r = content.Run(extra);
        // A crash, an abort or a timeout gives -1 here, so 1 means the program ended by its own
        // decision.
        EXPECT_EQ(r.exitCode, 1) << r.errors;
        EXPECT_EQ(Lines(r.errors), 1) << r.errors;
        EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
        EXPECT_EQ(r.errors.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
        // Nothing was written: no settings file came of a run that never started.
        EXPECT_FALSE(fs::exists(content.Settings()));
    }
}

// Every misspelt build-list entry is named at start, one line each with its place, not only
// the first (the others would be met only when the game got there).
TEST(HostileFilesTest, EveryMisspeltBuildListEntryIsOneLineAtStart) {
    Content content;
    // "Mian" is close enough to an existing scene for a suggestion, while "Level.jsn" gets none.
    // The whole output is compared, so the order of the lines and the absence of others are tested
    // too.
    content.Write("project.json", "{\"scenes\": [\"scenes/Main.json\",\n  \"scenes/Mian.json\",\n"
                                  "  \"scenes/Level.jsn\"]}");
    const Content::Result r = content.Run();
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_EQ(r.errors,
              "runner: bad content: project.json:2:3: field '/scenes/1': "
              "'scenes/Mian.json': cannot read the scene file: No such file or directory; "
              "did you mean 'scenes/Main.json'?\n"
              "runner: bad content: project.json:3:3: field '/scenes/2': "
              "'scenes/Level.jsn': cannot read the scene file: No such file or directory\n");
}

// A start remembers the content it checked in the data folder, and the next start with the
// same content skips the loads; a scene that reads a file changed in between is loaded again
// and its fault reported.
TEST(HostileFilesTest, ContentChangedSinceAGoodStartIsRefusedAtTheNextStart) {
    Content content;
    // This start has to succeed, as it leaves the record that the later starts are tested against.
    ASSERT_EQ(content.Run().exitCode, 0);
    EXPECT_TRUE(fs::exists(content.Data() / "content-check"));
    ASSERT_EQ(content.Run().exitCode, 0);
    // The prefab changes and the scene file does not, so the record must cover the files a scene
    // reads and not just the scenes in the build list.
    content.Write("prefabs/Part.json", "{\"name\": \"Part\",\n \"tag\": \"Nobody\"}");
    const Content::Result r = content.Run();
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_EQ(r.errors, "runner: bad content: prefabs/Part.json:2:2: field '/tag': unknown tag "
                        "'Nobody' (tags are listed in project.json)\n");
}

// Several changed scenes are checked at once (in child processes where the program can),
// yet the start is refused as loading them in turn refuses it: the first broken scene in
// the build list's order, alone, with status 1, at every start until it is mended.
TEST(HostileFilesTest, OfSeveralBrokenChangedScenesTheFirstInTheBuildListIsReported) {
    Content content;
    content.Write("project.json", R"({"scenes": ["scenes/Main.json", "scenes/Second.json",
        "scenes/Third.json"], "tags": ["Player"], "layers": {"8": "Ground"}})");
    // These scenes get the same prefab as Main, and all three load at the start below, so the
    // record covers them before two are broken.
    for (const char* scene : {"scenes/Second.json", "scenes/Third.json"}) {
        content.Write(scene, R"({"objects": [{"prefab": "prefabs/Part.json"}]})");
    }
    ASSERT_EQ(content.Run().exitCode, 0);
    // Third is broken before Second, so the order of writing is the reverse of the build list and
    // cannot be what picks the scene reported. Both faults stand at 2:16; the file name and the
    // field tell them apart.
    content.Write("scenes/Third.json", "{\"objects\": [\n {\"name\": \"A\", \"layer\": \"Sky\"}]}");
    content.Write("scenes/Second.json",
                  "{\"objects\": [\n {\"name\": \"B\", \"tag\": \"Nobody\"}]}");
    // The second start must report the same error: a refused start may not leave a record that
    // hides either broken scene.
    for (int start = 0; start < 2; ++start) {
        const Content::Result r = content.Run();
        EXPECT_EQ(r.exitCode, 1) << r.errors;
        EXPECT_EQ(r.errors, "runner: bad content: scenes/Second.json:2:16: field '/objects/0/tag': "
                            "unknown tag 'Nobody' (tags are listed in project.json)\n");
    }
    // With Second mended, Third's fault comes to light, which shows it was held back and not
    // forgotten or recorded as good.
    content.Write("scenes/Second.json", R"({"objects": []})");
    const Content::Result third = content.Run();
    EXPECT_EQ(third.exitCode, 1) << third.errors;
    // rfind with position 0 can match only at the very start, so the result 0 means that the
    // output begins with this text.
    EXPECT_EQ(third.errors.rfind("runner: bad content: scenes/Third.json:2:16: field "
                                 "'/objects/0/layer': unknown layer",
                                 0),
              0u)
        << third.errors;
}

// `runner verify` records content that passes beside it, where a start takes the record
// (a headless run without a data folder too); content that fails gets its errors and no
// record, and a record that cannot be written is a failure.
TEST(HostileFilesTest, VerifyRecordsOnlyContentThatPasses) {
    Content content;
    // The record takes the content folder's name with ".check" added and lies next to the folder,
    // not in it.
    const fs::path record = content.dir.Path() / "content.check";
    const auto verify = [&](std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"verify", "--content", content.Root().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return TestSupport::RunRunner(args);
    };
    // No --data-dir is given, so the record beside the content is the one at issue, and --verbose
    // is there for the line that says it was taken.
    const auto play = [&] {
        return TestSupport::RunRunner({"play", "--headless", "--no-autopilot", "--frames", "5",
                                       "--verbose", "--content", content.Root().string()});
    };
    const std::string taken = "the build list is not loaded again (" + record.string() + ")";

    const auto made = verify();
    EXPECT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(made.output, "runner: every scene of the build list loads (1); recorded in '" +
                               record.string() + "'\n");
    const auto recorded = play();
    EXPECT_EQ(recorded.exitCode, 0) << recorded.output;
    EXPECT_NE(recorded.output.find(taken), std::string::npos) << recorded.output;

    // The content is still good here, so the failure can come only from the record's folder, which
    // does not exist.
    const auto missing = verify({"--record", (content.dir.Path() / "no/such/folder").string()});
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("every scene loads, but the record"), std::string::npos)
        << missing.output;

    // The record of the good content must go first; otherwise the check below that none exists
    // could not tell an old record from one made by the failed verify.
    fs::remove(record);
    content.Write("prefabs/Part.json", "{\"name\": \"Part\",\n \"tag\": \"Nobody\"}");
    const std::string error = "runner: bad content: prefabs/Part.json:2:2: field '/tag': unknown "
                              "tag 'Nobody' (tags are listed in project.json)\n";
    const auto refused = verify();
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_EQ(refused.output, error);
    EXPECT_FALSE(fs::exists(record));
    // With no record to take, the start loads the scenes itself and meets the same fault. The
    // error is searched for and not compared whole, since --verbose may add other lines.
    const auto unchecked = play();
    EXPECT_EQ(unchecked.exitCode, 1) << unchecked.output;
    EXPECT_NE(unchecked.output.find(error), std::string::npos) << unchecked.output;
}

// Settings files the program cannot read: it sets each aside byte for byte, starts with
// empty settings and exits normally, and the next start is clean.
TEST(HostileFilesTest, ABadSettingsFileIsAlwaysSetAsideAndThePlayerCanPlayAgain) {
    struct Bad {
        // Puts the bad settings at the given path, where nothing exists yet.
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
        bool link = false; // the bad "file" is a link: it is moved aside as the link
    };
    const Bad cases[] = {
        {"1e400", [](const fs::path& p) { WriteAll(p, R"({"floats": {"Volume": 1e400}})"); },
         "the number 1e400 is too large to be read"},
        {"nesting 100,000 deep",
         [](const fs::path& p) { WriteAll(p, "{\"strings\": " + Deep(100000) + "}"); },
         "values nested more than 256 deep"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a character device, not a regular file", true},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "it is a FIFO, not a regular file"},
        {"a key twice",
         [](const fs::path& p) { WriteAll(p, R"({"ints": {"LevelId": 3, "LevelId": 4}})"); },
         "the key \"LevelId\" appears twice"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.name);
        Content content;
        bad.make(content.Settings());
        const std::string before =
            bad.link ? fs::read_symlink(content.Settings()).string() : std::string();
        // is_regular_file follows links, so it is false for the link to /dev/zero and for the
        // FIFO. Neither is read here: the first read would not end and the second would wait for a
        // writer.
        const std::string bytes = fs::is_regular_file(content.Settings())
                                      ? TestSupport::ReadFile(content.Settings())
                                      : std::string();
        const Content::Result first = content.Run();
        EXPECT_EQ(first.exitCode, 0) << first.errors;
        EXPECT_NE(first.errors.find(bad.reason), std::string::npos) << first.errors;
        const fs::path aside = content.Data() / "settings.json.unreadable";
        // symlink_status looks at the link itself, so a link that was moved aside counts by its
        // own presence and not by its target's.
        ASSERT_TRUE(fs::exists(fs::symlink_status(aside)));
        if (bad.link) {
            EXPECT_EQ(fs::read_symlink(aside).string(), before);
        } else if (fs::is_regular_file(aside)) {
            // The FIFO reaches neither branch: it has no stored bytes to compare, and its being
            // set aside is all that is checked.
            EXPECT_EQ(TestSupport::ReadFile(aside), bytes); // byte for byte
        }
        // The bad file is out of the way now, so this start must print nothing at all; a fault
        // that came back each time would show here.
        const Content::Result second = content.Run();
        EXPECT_EQ(second.exitCode, 0) << second.errors;
        EXPECT_EQ(second.errors, "");
    }
}

// A mesh naming buffers outside the content folder, and an outbox that is a link to a file
// outside the data folder: the planted files are neither opened nor changed.
TEST(HostileFilesTest, NothingOutsideTheContentAndDataFoldersIsOpened) {
    Content content;
    // 36 zero bytes make a usable buffer for the triangle, so a program that did read this file
    // would load the mesh and not exit with 1.
    content.dir.Write("outside.bin", std::string(36, '\0'));
    content.dir.Write("victim.txt", "keep\n");
    const fs::path outside = content.dir.Path() / "outside.bin";
    const fs::path victim = content.dir.Path() / "victim.txt";
    // Made after both files are written, since the test's own writes would otherwise count as
    // touches.
    const OpenWatch watch({outside, victim});
    // Three spellings of one file: climbing from content/meshes, an absolute path, and the climb
    // with its dots percent-encoded, which a check made before decoding would miss.
    for (const std::string& uri : {std::string("../../outside.bin"), fs::absolute(outside).string(),
                                   std::string("%2e%2e/%2e%2e/outside.bin")}) {
        SCOPED_TRACE(uri);
        WriteMesh(content, "3", uri);
        const Content::Result r = content.Run();
        EXPECT_EQ(r.exitCode, 1) << r.errors;
        EXPECT_NE(r.errors.find("meshes/M.gltf"), std::string::npos) << r.errors;
    }
    fs::create_directories(content.Data() / "analytics");
    // Making the link does not open its target, so this leaves the watch undisturbed.
    fs::create_symlink(victim, content.Data() / "analytics/game-analytics.jsonl");
    // Plays other content on the same data folder, so the planted link lies where that game's
    // outbox goes.
    const Content::Result played = content.RunOn(RUNNER_CONTENT_DIR, "");
    EXPECT_EQ(played.exitCode, 0) << played.errors;
    // Must come before the two reads below, because inotify would report those as well.
    EXPECT_FALSE(watch.Touched());
    EXPECT_EQ(TestSupport::ReadFile(victim), "keep\n");
    EXPECT_EQ(TestSupport::ReadFile(outside), std::string(36, '\0'));
}

// An outbox that is a link, a FIFO or a device: one error naming it, and the game plays on
// to the end of its frames (never blocked on it) with the other outbox still written.
TEST(HostileFilesTest, AnOutboxThatIsNoPlainFileIsOneErrorAndTheGamePlaysOn) {
    struct Bad {
        const char* name;
        std::function<void(const fs::path&, const fs::path&)> make; // outbox, another file
        const char* reason;
    };
    const Bad cases[] = {
        {"a link to another file",
         [](const fs::path& outbox, const fs::path& other) { fs::create_symlink(other, outbox); },
         "it is a symbolic link, and an outbox is never written through one"},
        {"a FIFO", [](const fs::path& outbox, const fs::path&) { MakeFifo(outbox); },
         "it is a FIFO, not a regular file"},
        {"a link to the zero device",
         [](const fs::path& outbox, const fs::path&) { fs::create_symlink("/dev/zero", outbox); },
         "it is a symbolic link"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.name);
        Content content;
        content.dir.Write("other.jsonl", "{\"seq\": 1}\n");
        const fs::path outbox = content.Data() / "analytics/game-analytics.jsonl";
        // The folder has to exist before a link can be placed in it.
        fs::create_directories(outbox.parent_path());
        // The second path is used by the link case alone; the other two ignore it.
        bad.make(outbox, content.dir.Path() / "other.jsonl");
        const Content::Result r = content.RunOn(RUNNER_CONTENT_DIR, "");
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        const std::string line = "cannot write the outbox " + outbox.string() + ": " + bad.reason;
        EXPECT_NE(r.errors.find(line), std::string::npos) << r.errors;
        // The first and the last occurrence being the same means there is exactly one, given that
        // the check above has found the line.
        EXPECT_EQ(r.errors.find("cannot write the outbox"),
                  r.errors.rfind("cannot write the outbox"))
            << "reported once";
        // Shows that nothing was appended through the link.
        EXPECT_EQ(TestSupport::ReadFile(content.dir.Path() / "other.jsonl"), "{\"seq\": 1}\n");
        // The other outbox has at least one line, so one bad outbox did not stop the writing of
        // both.
        EXPECT_GT(Lines(TestSupport::ReadFile(content.Data() / "analytics/app-events.jsonl")), 0);
    }
}

TEST(HostileFilesTest, ASecondProgramOnOneDataFolderSaysWhoHoldsItAndExitsHeadless) {
    Content content;
    content.dir.Write("data/settings.json", R"({"ints": {"LevelId": 7}})");
    // Made after the file is written, so that it loads LevelId 7, and kept alive through the run,
    // so that the folder is in use when the program starts.
    Engine::SettingsStore holder(content.Settings()); // this process is the first program
    const Content::Result r = content.Run();
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    // The process number must be that of this test, which holds the store, and not that of the
    // program being refused.
    EXPECT_NE(
        r.errors.find("is in use by another runner (process " + std::to_string(::getpid()) + ")"),
        std::string::npos)
        << r.errors;
    // The refused program must leave the file as it was, and the holder's value must still be
    // there after it.
    EXPECT_EQ(TestSupport::ReadFile(content.Settings()), R"({"ints": {"LevelId": 7}})");
    EXPECT_EQ(holder.GetInt("LevelId"), 7);
}

} // namespace
