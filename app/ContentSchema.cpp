/*
 * Generates one JSON Schema for scene files, prefabs and project.json out of the registered
 * component types and a loaded project. ContentSchema fills a shared `definitions` object through
 * the four Add functions, whose parts point at one another by name through Ref. As a reference is
 * only a name, the order of the Add calls is free, but each name used in a Ref has to be defined
 * by one of them. PrintContentSchema leaves loading, printing and the exit code to
 * PrintForProject.
 */
#include "app/ContentSchema.h"

#include "app/CommandLine.h"
#include "app/ComponentReference.h"
#include "engine/scene/FieldSchema.h"
#include "engine/scene/Project.h"
#include "engine/scene/TypeRegistry.h"

#include <algorithm>
#include <set>

namespace Runner {

using Engine::Json;

namespace {

Json Ref(const std::string& definition) {
    return {{"$ref", "#/definitions/" + definition}};
}

Json ArrayOf(Json items) {
    return {{"type", "array"}, {"items", std::move(items)}};
}

// JSON objects here order their own keys, but the enum and allOf arrays built from this list keep
// insertion order, so the sort is what makes them independent of registration order.
std::vector<const Engine::TypeInfo*> SortedTypes() {
    std::vector<const Engine::TypeInfo*> types = Engine::TypeRegistry::All();
    std::sort(types.begin(), types.end(), [](const Engine::TypeInfo* a, const Engine::TypeInfo* b) {
        return a->name < b->name;
    });
    return types;
}

// The fields of a component type, each with its limits and the value it has when a file
// leaves it out.
Json FieldProperties(const Engine::TypeInfo& info, const Engine::Project& project) {
    // defaults[i] belongs to info.fields[i], as FieldDefaults returns one value per field in that
    // order. A null value adds no "default" key.
    const std::vector<Json> defaults = FieldDefaults(info, project);
    Json properties = Json::object();
    for (size_t i = 0; i < info.fields.size(); ++i) {
        Json schema = Engine::LimitedFieldSchema(info.fields[i]);
        if (!defaults[i].is_null()) {
            schema["default"] = defaults[i];
        }
        properties[info.fields[i].name] = std::move(schema);
    }
    return properties;
}

// A component entry ({"type": ..., fields}) for each type, and the fields alone as an
// override of a prefab sets them; a component chooses its definition by its "type".
void AddComponents(Json& definitions, const Engine::Project& project) {
    Json names = Json::array();
    Json byType = Json::array();
    Json overrideByType = Json::array();
    for (const Engine::TypeInfo* info : SortedTypes()) {
        names.push_back(info->name);
        Json fields = FieldProperties(*info, project);
        // This definition takes a copy of the fields alone. "type" and "enabled" join `fields`
        // only afterwards, so they are not added to what an override's "fields" object may hold.
        definitions["fields:" + info->name] = {{"type", "object"},
                                               {"description", info->description},
                                               {"properties", fields},
                                               {"additionalProperties", false}};
        fields["type"] = {{"const", info->name}};
        fields["enabled"] = {{"type", "boolean"}, {"default", true}};
        definitions["component:" + info->name] = {{"type", "object"},
                                                  {"description", info->description},
                                                  {"properties", std::move(fields)},
                                                  {"required", {"type"}},
                                                  {"additionalProperties", false}};
        // The "required" matters: "properties" passes when "type" is absent, so without it an
        // entry lacking a type would meet the condition of every component.
        const Json when = {{"properties", {{"type", {{"const", info->name}}}}},
                           {"required", {"type"}}};
        byType.push_back({{"if", when}, {"then", Ref("component:" + info->name)}});
        // In an override the type sits beside "fields", so this branch constrains that nested
        // object rather than the entry itself.
        overrideByType.push_back(
            {{"if", when}, {"then", {{"properties", {{"fields", Ref("fields:" + info->name)}}}}}});
    }
    definitions["componentType"] = {{"enum", names}};
    // The base sets no additionalProperties, since the fields differ by type. For a type T only
    // the branch whose const is T applies, and component:T then refuses unknown keys; a type that
    // is not registered already fails the componentType enum.
    definitions["component"] = {{"type", "object"},
                                {"properties", {{"type", Ref("componentType")}}},
                                {"required", {"type"}},
                                {"allOf", byType}};
    definitions["overrideFields"] = {{"allOf", overrideByType}};
}

void AddObjects(Json& definitions) {
    const Json vector3 = Engine::FieldSchema<glm::vec3>();
    definitions["transform"] = {
        {"type", "object"},
        {"properties", {{"position", vector3}, {"rotation", vector3}, {"scale", vector3}}},
        {"additionalProperties", false}};
    // What an object, an instance and an override may all set.
    const Json settings = {{"name", {{"type", "string"}}},
                           {"tag", Ref("tag")},
                           {"layer", Ref("layer")},
                           {"active", {{"type", "boolean"}, {"default", true}}},
                           {"transform", Ref("transform")}};
    // Object, instance and override each extend their own copy of the settings, because
    // additionalProperties sees only the keys listed in the same schema. A shared base joined
    // through allOf would leave each half refusing the other's keys.
    Json object = settings;
    object["components"] = ArrayOf(Ref("component"));
    object["children"] = ArrayOf(Ref("entry"));
    definitions["object"] = {{"type", "object"},
                             {"properties", std::move(object)},
                             {"required", {"name"}},
                             {"additionalProperties", false}};
    Json instance = settings;
    instance["prefab"] = {{"type", "string"},
                          {"description", "a prefab file of the content folder"}};
    instance["overrides"] = ArrayOf(Ref("override"));
    instance["children"] = ArrayOf(Ref("entry"));
    definitions["instance"] = {{"type", "object"},
                               {"properties", std::move(instance)},
                               {"required", {"prefab"}},
                               {"additionalProperties", false}};
    Json override = settings;
    override["path"] = {{"type", "string"}, {"description", "an object inside the prefab"}};
    override["type"] = Ref("componentType");
    // Declared as a plain object so that additionalProperties lets the key through; overrideFields
    // narrows its content by type.
    override["fields"] = {{"type", "object"}};
    // The if/then makes "type" mandatory once "fields" is there: {"fields": {}} alone is refused,
    // while an override that only sets "active" needs no type.
    definitions["override"] = {
        {"type", "object"},
        {"properties", std::move(override)},
        {"additionalProperties", false},
        {"allOf",
         {Ref("overrideFields"),
          {{"if", {{"required", {"fields"}}}}, {"then", {{"required", {"type"}}}}}}}};
    // Objects and instances refer back to this choice for their children, which allows nesting of
    // any depth. The presence of "prefab" alone decides: with it "name" is optional, without it
    // "name" is required.
    definitions["entry"] = {
        {"if", {{"required", {"prefab"}}}}, {"then", Ref("instance")}, {"else", Ref("object")}};
    definitions["scene"] = {
        {"type", "object"},
        {"properties", {{"name", {{"type", "string"}}}, {"objects", ArrayOf(Ref("entry"))}}},
        {"required", {"objects"}},
        {"additionalProperties", false}};
}

void AddNames(Json& definitions, const Engine::Project& project) {
    definitions["tag"] = {{"enum", project.Tags()}};
    Json layers = Json::array();
    for (int i = 0; i < 32; ++i) {
        // A layer without a name is skipped here but can still be given by its number, 0 to 31.
        if (!project.LayerName(i).empty()) {
            layers.push_back(project.LayerName(i));
        }
    }
    definitions["layer"] = {
        {"anyOf", {{{"enum", layers}}, {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}}}};
    // The set drops a name that several types share and keeps the rest in order.
    std::set<std::string> operations;
    for (const Engine::TypeInfo* info : SortedTypes()) {
        for (const auto& [name, call] : info->operations) {
            operations.insert(name);
        }
        for (const auto& [name, call] : info->argOperations) {
            operations.insert(name);
        }
    }
    definitions["operation"] = {{"enum", operations}};
}

// project.json; its sections are read by the engine's modules (physics, analytics), whose
// keys are written down here.
void AddProject(Json& definitions) {
    // JSON keys are strings, so the range 0 to 31 has to be a pattern: "7" and "31" match, "07"
    // and "32" do not.
    const Json layerNumber = {{"type", "string"}, {"pattern", "^(0|[1-9]|[12][0-9]|3[01])$"}};
    definitions["project"] = {
        {"type", "object"},
        {"properties",
         {{"scenes",
           {{"type", "array"},
            {"items", {{"type", "string"}}},
            {"minItems", 1},
            {"maxItems", Engine::Project::kMaxScenes},
            {"description", "the build list: index 0 the bootstrap scene, then the levels"}}},
          {"tags", ArrayOf({{"type", "string"}, {"minLength", 1}})},
          {"layers",
           {{"type", "object"},
            {"propertyNames", layerNumber},
            {"additionalProperties", {{"type", "string"}}}}},
          {"fixedStep",
           {{"type", "number"},
            {"minimum", Engine::Project::kMinFixedStep},
            {"maximum", Engine::Project::kMaxFixedStep},
            {"default", 0.02}}},
          {"screen",
           {{"type", "array"},
            {"items",
             {{"type", "integer"}, {"minimum", 1}, {"maximum", Engine::Project::kMaxScreenSide}}},
            {"minItems", 2},
            {"maxItems", 2}}},
          {"physics",
           {{"type", "object"},
            {"properties",
             {{"gravity", Engine::FieldSchema<glm::vec3>()},
              {"queriesHitTriggers", {{"type", "boolean"}}},
              {"ignoreLayerCollisions", ArrayOf({{"type", "array"},
                                                 {"items", Ref("layer")},
                                                 {"minItems", 2},
                                                 {"maxItems", 2}})}}},
            {"additionalProperties", false}}},
          {"analytics",
           {{"type", "object"},
            {"properties",
             {{"appEvents",
               {{"type", "object"},
                {"properties",
                 {{"initialisation", {{"enum", {"succeeds", "fails", "ready"}}}},
                  {"afterFrames", {{"type", "integer"}, {"minimum", 0}}}}},
                {"additionalProperties", false}}}}},
            {"additionalProperties", false}}}}},
        {"required", {"scenes"}},
        {"additionalProperties", false}};
}

} // namespace

Json ContentSchema(const Engine::Project& project) {
    Json definitions = Json::object();
    AddNames(definitions, project);
    AddComponents(definitions, project);
    AddObjects(definitions);
    AddProject(definitions);
    // The tests run in order, so a file with both "scenes" and "objects" is held against the
    // project definition. They also ask for an object because "required" ignores other values:
    // without that, a top-level array would be judged as a project. As it is, the array fails both
    // tests and reaches "entry", where "prefab" is ignored in the same way and the instance
    // definition refuses it for not being an object.
    return {{"$schema", "http://json-schema.org/draft-07/schema#"},
            {"title", "Runner content file"},
            {"description", "A scene file, a prefab or project.json, generated by `runner "
                            "components --schema`"},
            {"if", {{"type", "object"}, {"required", {"scenes"}}}},
            {"then", Ref("project")},
            {"else",
             {{"if", {{"type", "object"}, {"required", {"objects"}}}},
              {"then", Ref("scene")},
              {"else", Ref("entry")}}},
            {"definitions", std::move(definitions)}};
}

int PrintContentSchema(const std::filesystem::path& content) {
    return PrintForProject(content, [](const Engine::Project& project) {
        // dump(2) indents by two spaces and ends without a newline, so one is added.
        return ContentSchema(project).dump(2) + "\n";
    });
}

} // namespace Runner
