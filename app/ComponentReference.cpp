/*
 * Builds a text or Markdown listing of the registered component types and prints it for a content
 * folder. PrintComponentReference hands a callback to PrintForProject, which loads the project,
 * runs the callback and turns the outcome into an exit code. The callback goes through the types
 * by name; for each one FieldDefaults builds a throwaway component to read its defaults, and one
 * of two writers appends the section to a shared string. Nothing reaches standard output until
 * that string is complete.
 */
#include "app/ComponentReference.h"

#include "app/CommandLine.h"

#include "engine/core/Scene.h"
#include "engine/scene/Project.h"
#include "engine/scene/TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <memory>
#include <vector>

namespace Runner {

namespace {

// A value as a designer would type it: fields are 32-bit floats, so their numbers are shown
// to float precision ("0.1", not the double the file writer puts down).
std::string ValueText(const Engine::Json& j) {
    // Recurses through arrays and objects so that nested numbers get the float form too. A field
    // holding 0.1f is 0.10000000149011612 as a double; cast back to float it prints as 0.1.
    switch (j.type()) {
    case Engine::Json::value_t::number_float:
        return fmt::format("{}", static_cast<float>(j.get<double>()));
    case Engine::Json::value_t::array: {
        std::string out = "[";
        for (const Engine::Json& item : j) {
            // A size above 1 means that something follows the opening bracket, so the comma goes
            // before every item but the first.
            out += (out.size() > 1 ? ", " : "") + ValueText(item);
        }
        return out + "]";
    }
    case Engine::Json::value_t::object: {
        std::string out = "{";
        for (auto it = j.begin(); it != j.end(); ++it) {
            out += (out.size() > 1 ? ", " : "") + Engine::Json(it.key()).dump() + ": " +
                   ValueText(it.value());
        }
        return out + "}";
    }
    default:
        return j.dump();
    }
}

std::string Number(double v) {
    return fmt::format("{}", v);
}

// The values a file must keep to: the range of a number, the length of a list.
std::string LimitsText(const Engine::FieldInfo& f) {
    std::string out;
    if (f.range) {
        out = Number(f.range->min) + " to " + Number(f.range->max);
    }
    if (f.items) {
        // The separator is written only after a range. A minimum of 0 reads "at most N items"; a
        // field with neither limit gives an empty string.
        out += out.empty() ? "" : "; ";
        out += f.items->min == 0 ? "at most " + Number(f.items->max) + " items"
                                 : Number(f.items->min) + " to " + Number(f.items->max) + " items";
    }
    return out;
}

// Merges plain operations and those that take an argument. `quote` wraps the name alone: a
// backtick for Markdown, nothing for text.
std::vector<std::string> OperationTexts(const Engine::TypeInfo& info, const char* quote) {
    std::vector<std::string> out;
    for (const auto& [name, call] : info.operations) {
        out.push_back(quote + name + quote);
    }
    for (const auto& [name, operation] : info.argOperations) {
        out.push_back(fmt::format("{}{}{} (with {})", quote, name, quote,
                                  Engine::OperationArgKindName(operation.kind)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// `field` points into the TypeInfo's own list, so a row must not outlive that TypeInfo.
struct FieldRow {
    const Engine::FieldInfo* field;
    std::string defaultValue;
};

std::vector<FieldRow> Defaults(const Engine::TypeInfo& info, const Engine::Project& project) {
    const std::vector<Engine::Json> values = FieldDefaults(info, project);
    std::vector<FieldRow> rows;
    // FieldDefaults gives one value per field in the order of info.fields, which lets index i pair
    // them.
    for (size_t i = 0; i < info.fields.size(); ++i) {
        rows.push_back({&info.fields[i], ValueText(values[i])});
    }
    return rows;
}

// A bare | would end the table cell, even inside backticks, so a|b becomes a\|b.
std::string MarkdownCell(std::string text) {
    std::string out;
    for (char c : text) {
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    }
    return out;
}

void WriteMarkdown(std::string& out, const Engine::TypeInfo& info,
                   const std::vector<FieldRow>& rows) {
    out += fmt::format("\n### `{}`\n\n{}\n\n", info.name, info.description);
    if (rows.empty()) {
        out += "No fields.\n";
    } else {
        out += "| field | kind | default | limits |\n|---|---|---|---|\n";
        for (const FieldRow& row : rows) {
            out += fmt::format("| `{}` | {} | `{}` | {} |\n", row.field->name,
                               MarkdownCell(row.field->kind()), MarkdownCell(row.defaultValue),
                               MarkdownCell(LimitsText(*row.field)));
        }
    }
    if (const auto operations = OperationTexts(info, "`"); !operations.empty()) {
        // The leading newline leaves a blank line after the table; without it Markdown would take
        // this line as one more row.
        out += fmt::format("\nOperations: {}.\n", fmt::join(operations, ", "));
    }
}

void WriteText(std::string& out, const Engine::TypeInfo& info, const std::vector<FieldRow>& rows) {
    out += fmt::format("{}: {}\n", info.name, info.description);
    for (const FieldRow& row : rows) {
        const std::string limits = LimitsText(*row.field);
        out += fmt::format("  {}: {} = {}{}\n", row.field->name, row.field->kind(),
                           row.defaultValue, limits.empty() ? "" : " (" + limits + ")");
    }
    if (const auto operations = OperationTexts(info, ""); !operations.empty()) {
        out += fmt::format("  operations: {}\n", fmt::join(operations, ", "));
    }
}

} // namespace

// What a component the scene file leaves alone saves, field by field.
std::vector<Engine::Json> FieldDefaults(const Engine::TypeInfo& info,
                                        const Engine::Project& project) {
    Engine::Scene scene("Defaults", -1);
    Engine::SceneObject& object =
        scene.Add(std::make_unique<Engine::SceneObject>("Defaults", scene));
    object.BeginBuilding(); // no lifecycle calls: the component stays as it was constructed
    const Engine::Component* component = info.add(object);
    Engine::WriteContext ctx{&project};
    std::vector<Engine::Json> values;
    for (const Engine::FieldInfo& f : info.fields) {
        // Callers index this list by field position, so each field must push exactly one value,
        // even a null.
        values.push_back(f.write(info.selfConst(component), ctx));
    }
    return values;
}

std::string ComponentReference(const Engine::Project& project, ReferenceFormat format) {
    std::vector<const Engine::TypeInfo*> types = Engine::TypeRegistry::All();
    // Registration follows the link order; the reference follows the names.
    std::sort(types.begin(), types.end(), [](const Engine::TypeInfo* a, const Engine::TypeInfo* b) {
        return a->name < b->name;
    });
    std::string out;
    if (format == ReferenceFormat::Markdown) {
        out += std::string(ComponentReferenceBegin) + "\n";
    }
    for (const Engine::TypeInfo* info : types) {
        const std::vector<FieldRow> rows = Defaults(*info, project);
        if (format == ReferenceFormat::Markdown) {
            WriteMarkdown(out, *info, rows);
        } else {
            WriteText(out, *info, rows);
        }
    }
    if (format == ReferenceFormat::Markdown) {
        // The blank line closes the last table or paragraph before the end marker.
        out += '\n';
        out += ComponentReferenceEnd;
        out += '\n';
    }
    return out;
}

int PrintComponentReference(const std::filesystem::path& content, ReferenceFormat format) {
    return PrintForProject(content, [format](const Engine::Project& project) {
        return ComponentReference(project, format);
    });
}

// A ContentException from Load or from `make` ends as one line on standard error and ExitFailure,
// with nothing on standard output; other exceptions pass through. The project lives only for this
// call, so `make` must not keep the reference.
int PrintForProject(const std::filesystem::path& content,
                    const std::function<std::string(const Engine::Project&)>& make) {
    try {
        const Engine::Project project = Engine::Project::Load(content);
        const std::string text = make(project);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Output is buffered, so a full disk may show up only at the flush; ferror also reports a
        // write that failed earlier, which covers the unused result of fwrite.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? ExitSuccess : ExitFailure;
    } catch (const Engine::ContentException& e) {
        std::fprintf(stderr, "runner: bad content: %s\n", e.Error().Describe().c_str());
        return ExitFailure;
    }
}

} // namespace Runner
