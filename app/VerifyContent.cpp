/*
 * Loads the project, has its build list checked and recorded, and turns the outcome into an exit
 * code, with problems on stderr and the success line on stdout.
 */
#include "app/VerifyContent.h"

#include "app/CommandLine.h"
#include "engine/host/BuildListCheck.h"
#include "engine/scene/Project.h"

#include <cstdio>
#include <exception>

namespace Runner {

int VerifyContent(const std::filesystem::path& content,
                  const std::optional<std::filesystem::path>& record) {
    // ShippedRecord runs even when a record is given, since value_or's argument is evaluated
    // first; the given path still wins.
    const std::filesystem::path file = record.value_or(Engine::ShippedRecord(content));
    if (file.empty()) {
        std::fprintf(stderr,
                     "runner: the content folder '%s' has no name to put its record beside; "
                     "give --record FILE\n",
                     content.c_str());
        return ExitFailure;
    }
    try {
        const Engine::Project project = Engine::Project::Load(content);
        const Engine::RecordedCheck checked = Engine::RecordBuildListCheck(project, file);
        for (const Engine::ContentError& error : checked.errors) {
            std::fprintf(stderr, "runner: bad content: %s\n", error.Describe().c_str());
        }
        // Tested before the write problem, so the message below can truthfully say that the scenes
        // load.
        if (!checked.errors.empty()) {
            return ExitFailure;
        }
        if (checked.problem) {
            std::fprintf(stderr,
                         "runner: every scene loads, but the record '%s' is not written: %s\n",
                         file.c_str(), checked.problem->c_str());
            return ExitFailure;
        }
        std::printf("runner: every scene of the build list loads (%zu); recorded in '%s'\n",
                    project.BuildList().size(), file.c_str());
        return ExitSuccess;
    } catch (const Engine::ContentException& e) {
        // Handlers are tried in order: the general one must stay last, or it could take content
        // errors and lose their description.
        std::fprintf(stderr, "runner: bad content: %s\n", e.Error().Describe().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "runner: %s\n", e.what());
    }
    // Both handlers fall through to here, so an exception caught above becomes a failure code.
    return ExitFailure;
}

} // namespace Runner
