/*
 * Turns parsed scene files into a scene in three steps, which BuildScene runs in a fixed order.
 * BuildFile walks the entries, creating objects and components and reading their fields;
 * BuildObject and BuildChildren call each other down the tree, and prefab instances branch off and
 * come back through BuildObject. References are only queued in deferred_ during the walk, since
 * their targets may come later in the file. ResolveRefs then assigns them, and RunChecks looks at
 * components whose references are set.
 */
#include "engine/scene/SceneBuilder.h"

#include "engine/core/Component.h"

#include <fmt/format.h>

namespace Engine::SceneFiles {

void Builder::BuildFile(const ParsedFile& file) {
    const JsonValue root = file.doc.Root();
    if (!root.IsObject()) {
        Fail(file, "", "a scene file is an object with an \"objects\" array");
    }
    for (size_t i = 0; i < root.Size(); ++i) {
        if (root.Key(i) != "objects" && root.Key(i) != "name") {
            Fail(file, Join("", root.Key(i)), "unknown member of a scene file");
        }
    }
    JsonValue objects;
    // A missing array is reported at the root, one of the wrong type at "/objects", where there is
    // something to point at.
    const bool hasObjects = root.Find("objects", objects);
    if (!hasObjects || !objects.IsArray()) {
        Fail(file, hasObjects ? "/objects" : "", "a scene file needs an \"objects\" array");
    }
    const Resolver resolve = [this](std::string_view path) { return scene_.Find(path); };
    for (size_t i = 0; i < objects.Size(); ++i) {
        // Top-level objects have no parent and start at prefab depth 0. Their references are
        // looked up from the scene.
        BuildObject(file, objects.Item(i), "/objects/" + std::to_string(i), nullptr, resolve, 0);
    }
}

void Builder::ResolveRefs() {
    for (const auto& ref : deferred_) {
        // Cancelled entries stay in the list with an empty assign, because the ranges in
        // waitingRefs_ are indexes into it.
        if (!ref.assign) {
            continue; // replaced by a later read of the same field
        }
        const auto* file = static_cast<const ParsedFile*>(ref.file);
        // Each reference carries the resolver of the place it was written in, so the same path may
        // lead to one object in the scene file and another inside a prefab instance.
        SceneObject* target = ref.resolve(ref.path);
        if (target == nullptr) {
            Fail(*file, ref.pointer, "no object at path '" + ref.path + "'");
        }
        try {
            // Throws when the object was found but has nothing of the referenced type; the error
            // is then placed at the reference.
            ref.assign(target);
        } catch (const FieldError& e) {
            Fail(*file, ref.pointer, e.what());
        }
    }
}

// Must run after ResolveRefs, or a check would find references still unset. A failure is reported
// below the entry that created the component.
void Builder::RunChecks() {
    for (const Pending& p : checks_) {
        try {
            p.info->check(*p.component);
        } catch (const InvalidField& e) {
            Fail(*p.file, p.pointer + "/" + e.Field(), e.what());
        }
    }
}

SceneObject& Builder::BuildObject(const ParsedFile& file, JsonValue entry, const std::string& ptr,
                                  Transform* parent, const Resolver& resolve, int depth) {
    if (!entry.IsObject()) {
        Fail(file, ptr, "an object entry must be a JSON object");
    }
    // Decided before the members are sorted, because an instance allows a different set: it may
    // have "overrides" but no "components", and its name is optional.
    if (entry.Contains("prefab")) {
        return BuildPrefabInstance(file, Members(entry, kInstanceMembers), ptr, parent, resolve,
                                   depth);
    }
    const Members members(entry, kObjectMembers);
    if (members.hasUnknown) {
        Fail(file, Join(ptr, members.unknown), "unknown member of an object entry");
    }
    const JsonValue name = members[kName];
    if (!name.Exists() || !name.IsString()) {
        Fail(file, name.Exists() ? ptr + "/name" : ptr, "an object needs a \"name\" string");
    }
    // Counted here only. An instance's objects pass through this line one by one, so they count
    // too, while the instance entry adds nothing itself. Object 50000 is accepted and the next one
    // fails.
    if (++objectCount_ > kMaxObjects) {
        Fail(file, ptr,
             fmt::format("the scene makes more than {} objects (prefab instances included)",
                         kMaxObjects));
    }
    // The scene owns the object from here on; the builder keeps just references and pointers to
    // it.
    SceneObject& object =
        scene_.Add(std::make_unique<SceneObject>(std::string(name.String()), scene_));
    object.BeginBuilding();
    if (parent != nullptr) {
        object.GetTransform().SetParent(parent, false);
    }
    // Also checks the name, which the constructor above has taken as it was.
    ApplyObjectSettings(file, members, ptr, object);
    if (const JsonValue comps = members[kComponents]; comps.Exists()) {
        if (!comps.IsArray()) {
            Fail(file, ptr + "/components", "expected an array of components");
        }
        for (size_t i = 0; i < comps.Size(); ++i) {
            // All components of an object are made before its children are built.
            BuildComponent(file, comps.Item(i), Join(ptr, "components", i), object, resolve);
        }
    }
    BuildChildren(file, members, ptr, object, resolve, depth);
    return object;
}

void Builder::BuildChildren(const ParsedFile& file, const Members& members, const std::string& ptr,
                            SceneObject& parent, const Resolver& resolve, int depth) {
    const JsonValue children = members[kChildren];
    if (!children.Exists()) {
        return;
    }
    if (!children.IsArray()) {
        Fail(file, ptr + "/children", "expected an array of objects");
    }
    for (size_t i = 0; i < children.Size(); ++i) {
        // depth is passed on unchanged, since plain nesting does not count towards the prefab
        // limit.
        BuildObject(file, children.Item(i), Join(ptr, "children", i), &parent.GetTransform(),
                    resolve, depth);
    }
}

// Serves plain objects, prefab instances and overrides alike. A member that is absent changes
// nothing, which lets an override touch one setting and leave the rest.
void Builder::ApplyObjectSettings(const ParsedFile& file, const Members& members,
                                  const std::string& ptr, SceneObject& object) {
    if (const JsonValue name = members[kName]; name.Exists()) {
        if (!name.IsString()) {
            Fail(file, ptr + "/name", "expected a string");
        }
        if (HasNul(name.String())) {
            Fail(file, ptr + "/name", "a name may not contain a NUL character");
        }
        if (object.Name() != name.String()) {
            object.SetName(std::string(name.String()));
        }
    }
    if (const JsonValue tag = members[kTag]; tag.Exists()) {
        if (!tag.IsString()) {
            Fail(file, ptr + "/tag", "expected a string");
        }
        if (!project_.HasTag(tag.String())) {
            Fail(file, ptr + "/tag",
                 fmt::format("unknown tag '{}' (tags are listed in project.json)", tag.String()));
        }
        object.SetTag(std::string(tag.String()));
    }
    if (const JsonValue layer = members[kLayer]; layer.Exists()) {
        // Stays -1 unless a layer is found, so bad names and numbers end in the same error below.
        int index = -1;
        if (layer.IsString()) {
            index = project_.LayerIndex(layer.String());
        } else if (layer.IsInteger()) {
            // Read wide, so that a huge number cannot wrap onto a real layer.
            const std::int64_t wide = layer.Int64();
            // 4294967298 would become 2 if narrowed to 32 bits; tested wide, it gives -1 and is
            // refused.
            index = wide < 0 || wide > 31 ? -1 : static_cast<int>(wide);
        } else {
            Fail(file, ptr + "/layer", "expected a layer name or number");
        }
        if (index < 0 || index > 31) {
            Fail(file, ptr + "/layer", "unknown layer " + layer.ToJson().dump());
        }
        object.SetLayer(index);
    }
    if (const JsonValue active = members[kActive]; active.Exists()) {
        if (!active.IsBool()) {
            Fail(file, ptr + "/active", "expected true or false");
        }
        object.SetActiveWhileBuilding(active.Bool());
    }
    if (const JsonValue transform = members[kTransform]; transform.Exists()) {
        ApplyTransform(file, transform, ptr + "/transform", object.GetTransform());
    }
}

void Builder::ApplyTransform(const ParsedFile& file, JsonValue t, const std::string& ptr,
                             Transform& transform) {
    if (!t.IsObject()) {
        Fail(file, ptr, "expected an object with position, rotation and scale");
    }
    // Starts from the current values, so a transform that names only "position" keeps the rotation
    // and scale, which matters for overrides of a prefab.
    glm::vec3 position = transform.LocalPosition();
    glm::quat rotation = transform.LocalRotation();
    glm::vec3 scale = transform.LocalScale();
    for (size_t i = 0; i < t.Size(); ++i) {
        const std::string_view key = t.Key(i);
        try {
            glm::vec3 plain{};
            if (key == "position") {
                // The usual array of three numbers is read directly. Other forms are converted for
                // the codec, which accepts them or throws a FieldError that explains the problem;
                // position is unchanged until then.
                if (!ReadPlainVec3(t.Member(i), position)) {
                    FieldCodec<glm::vec3>::Read(position, t.Member(i).ToJson(), ctx_);
                }
            } else if (key == "rotation") {
                if (ReadPlainVec3(t.Member(i), plain)) {
                    // Three plain numbers are Euler angles in degrees.
                    rotation = QuatFromEulerDegrees(plain);
                } else {
                    FieldCodec<glm::quat>::Read(rotation, t.Member(i).ToJson(), ctx_);
                }
            } else if (key == "scale") {
                if (!ReadPlainVec3(t.Member(i), scale)) {
                    FieldCodec<glm::vec3>::Read(scale, t.Member(i).ToJson(), ctx_);
                }
            } else {
                Fail(file, Join(ptr, key), "unknown member of a transform");
            }
        } catch (const FieldError& e) {
            Fail(file, Join(ptr, key), e.what());
        }
    }
    // Set once with all three parts, after the whole entry has been read.
    transform.SetLocal(position, rotation, scale);
}

void Builder::BuildComponent(const ParsedFile& file, JsonValue entry, const std::string& ptr,
                             SceneObject& object, const Resolver& resolve) {
    if (!entry.IsObject()) {
        Fail(file, ptr, "a component entry must be a JSON object");
    }
    JsonValue type;
    // A missing type is reported at the component entry, one that is not a string at its own
    // "type" member.
    const bool hasType = entry.Find("type", type);
    if (!hasType || !type.IsString()) {
        Fail(file, hasType ? ptr + "/type" : ptr, "a component needs a \"type\" string");
    }
    const TypeInfo* info = FindType(type.String());
    if (info == nullptr) {
        Fail(file, ptr + "/type", fmt::format("unknown component type '{}'", type.String()));
    }
    Component* component = info->add(object);
    if (info->check) {
        // Only queued, because references are not assigned yet. The address of the file is kept,
        // which relies on files_ holding it until the checks have run.
        checks_.push_back({component, info, &file, ptr});
    }
    for (size_t i = 0; i < entry.Size(); ++i) {
        // Already used to pick the class; passed on, it would be looked up as a field.
        if (entry.Key(i) == "type") {
            continue;
        }
        ReadField(file, *info, *component, entry.Key(i), entry.Member(i), Join(ptr, entry.Key(i)),
                  resolve, false);
    }
}

// Reads one field of a component and keeps track of the references it leaves waiting, so that an
// override can replace a value the prefab has read before.
void Builder::ReadField(const ParsedFile& file, const TypeInfo& info, Component& component,
                        std::string_view name, JsonValue value, const std::string& ptr,
                        const Resolver& resolve, bool again) {
    // Handled for components of every type before the registered fields are searched.
    if (name == "enabled") {
        if (!value.IsBool()) {
            Fail(file, ptr, "expected true or false");
        }
        component.SetEnabled(value.Bool());
        return;
    }
    const FieldInfo* field = info.FindField(name);
    if (field == nullptr) {
        Fail(file, ptr, "unknown field of " + info.name);
    }
    // What the first read left waiting must not land afterwards: not over the
    // override's value, and not into list storage that the second read has replaced.
    const FieldKey key{&component, field};
    if (again) {
        if (auto it = waitingRefs_.find(key); it != waitingRefs_.end()) {
            for (size_t i = it->second.begin; i < it->second.end; ++i) {
                // Suppose the prefab's read queued entries 4 and 5, kept as the range 4 to 6. The
                // override empties both, and whatever it queues itself goes to the end of
                // deferred_ under a new range.
                deferred_[i].assign = nullptr;
            }
            waitingRefs_.erase(it);
        }
    }
    const size_t before = deferred_.size();
    // ctx_ is shared by all reads, so resolver, pointer and file must be set again for each field,
    // or a queued reference would carry those of the previous one.
    ctx_.resolve = resolve;
    ctx_.pointer = ptr;
    ctx_.file = &file;
    try {
        field->read(info.self(&component), value.ToJson(), ctx_);
    } catch (const FieldError& e) {
        // Uses the context's pointer, not ptr, so that if reading moved it deeper into the value,
        // the error stands there.
        Fail(file, ctx_.pointer, e.what());
    }
    // Growth of the list shows that this read queued references. A field without any gets no
    // entry, so most overrides find nothing to cancel.
    if (deferred_.size() > before) {
        waitingRefs_[key] = Range{before, deferred_.size()};
    }
}

const TypeInfo* Builder::FindType(std::string_view name) {
    auto it = types_.find(name);
    if (it == types_.end()) {
        // An unknown name is stored as null, so it is also searched for only once; callers must
        // test the result. The string is built only on a miss, as the map can be searched with a
        // string_view.
        it = types_.emplace(std::string(name), TypeRegistry::Find(name)).first;
    }
    return it->second;
}

std::unique_ptr<Scene> BuildScene(const Project& project, std::unique_ptr<ParsedFile> file,
                                  std::string name, int buildIndex) {
    auto scene = std::make_unique<Scene>(std::move(name), buildIndex);
    Builder builder(project, *scene);
    // Taken before the pointer is moved. The ParsedFile itself does not move, so the reference
    // stays valid while the builder holds it.
    const ParsedFile& f = *file;
    builder.Keep(std::move(file));
    builder.BuildFile(f);
    // Needs the complete tree: a reference may name an object from a later entry. If a step
    // throws, the scene pointer frees what was built.
    builder.ResolveRefs();
    builder.RunChecks();
    return scene;
}

} // namespace Engine::SceneFiles
