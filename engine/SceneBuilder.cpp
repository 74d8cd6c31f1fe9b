/*
 * Turns scene and template JSON into trees of SceneObjects with their components. buildObject()
 * walks the tree, handing template placements to buildPlacement(), which calls back into it for
 * the placed file. Each file being built has a Scope on a stack; references read from fields are
 * queued there and resolved by resolveScope() once that file's whole tree exists, so they may
 * point forward. The scope's file, objectPath_ and field_ track the current place, and fail() puts
 * them into the LoadError it throws, so they must be up to date before anything that can fail.
 */
#include "engine/SceneBuilder.h"

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/WorldImpl.h"

namespace engine {

namespace {
// Keys such as "_note" or "comment" are skipped wherever settings and fields are read; other
// unknown keys there are errors, so this is the way to leave notes in the JSON.
bool isCommentKey(const std::string& key) { return key.empty() || key[0] == '_' || key == "comment"; }

std::string fieldNames(const ClassInfo& cls) {
    std::string s;
    for (const FieldInfo* f : cls.allFields()) s += (s.empty() ? "" : ", ") + f->name;
    return s.empty() ? "none" : s;
}
} // namespace

// validated may be null, in which case loadTemplate() does no trial build. When given, it is
// shared with the nested trial builders.
SceneBuilder::SceneBuilder(World& world, std::unordered_set<std::string>* validated)
    : world_(world), assets_(world.assets()), validated_(validated) {}

SceneBuilder::~SceneBuilder() = default;

// Parts are joined without a separator, so each has to bring its own punctuation: "Mover.points"
// followed by "[2]" gives "Mover.points[2]".
std::string SceneBuilder::currentField() const {
    std::string s;
    for (auto& part : field_) s += part;
    return s;
}

void SceneBuilder::setField(std::string field) {
    field_.clear();
    if (!field.empty()) field_.push_back(std::move(field));
}

// Does not return: callers go on to use the checked value without a branch of their own. With no
// scope open the file name in the error is empty.
void SceneBuilder::fail(const std::string& expected) {
    throw LoadError(scopes_.empty() ? std::string() : scopes_.back().file, objectPath_, currentField(), expected);
}

void SceneBuilder::failAt(const std::string& field, const std::string& expected) {
    setField(field);
    fail(expected);
}

void SceneBuilder::pushField(const std::string& part) { field_.push_back(part); }
void SceneBuilder::popField() {
    if (!field_.empty()) field_.pop_back();
}

void SceneBuilder::buildScene(const nlohmann::json& scene, const std::string& file) {
    scopes_.push_back(Scope{file, false, {}, {}});
    objectPath_.clear();
    if (!scene.is_object()) failAt("", "a scene {\"objects\": [...]}");
    auto it = scene.find("objects");
    if (it == scene.end() || !it->is_array()) failAt("objects", "an array of objects");
    for (std::size_t i = 0; i < it->size(); ++i) {
        objectPath_.clear();
        if (!(*it)[i].is_object()) {
            // An entry that is not an object has no name to report, so the error gives its
            // position instead, for example "objects[2]".
            objectPath_ = "objects[" + std::to_string(i) + "]";
            failAt("", "an object {\"name\": ..., \"components\": [...]}");
        }
        auto root = buildObject((*it)[i], 1, "Object");
        roots_.push_back(root);
        scopes_.back().roots.push_back(root.get());
    }
    // Runs after the last root is built, so an object may refer to one listed later in the file.
    resolveScope(scopes_.back());
    scopes_.pop_back();
}

// Builds one copy of a template as a root of its own. The template's path is put on placing_ for
// the duration, so a placement of the same file anywhere inside it is refused by buildPlacement().
std::shared_ptr<SceneObject> SceneBuilder::buildTemplate(const Template& tmpl) {
    scopes_.push_back(Scope{tmpl.path(), true, {}, {}});
    placing_.push_back(tmpl.path());
    objectPath_.clear();
    auto root = buildObject(tmpl.json(), 1, tmpl.name());
    scopes_.back().roots.push_back(root.get());
    resolveScope(scopes_.back());
    scopes_.pop_back();
    placing_.pop_back();
    roots_.push_back(root);
    return root;
}

void SceneBuilder::enterPath(const std::string& name) {
    if (!objectPath_.empty()) objectPath_ += '/';
    objectPath_ += name;
}

// objectPath_ holds the parent's path on entry and again on return: one buffer grows and shrinks
// with the walk, so building stays linear in the number of objects however deep they nest.
std::shared_ptr<SceneObject> SceneBuilder::buildObject(const nlohmann::json& j, int level, const std::string& defaultName) {
    // Remembered as a length so the path can be cut back on return: under "Level" (5 characters)
    // an object "Door" makes it "Level/Door", and the resize to 5 restores "Level".
    const std::size_t parentLength = objectPath_.size();
    if (!j.is_object()) {
        if (parentLength > 0) objectPath_ += "/?";
        failAt("", "an object {\"name\": ..., \"components\": [...]}");
    }
    const bool placement = j.contains("template");
    // Tested before the placement branch, so nested placements count towards the depth too. The
    // name has not been checked yet at this point, so one that is not a string is replaced by a
    // fallback in the error.
    if (level > kMaxObjectDepth) {
        auto n = j.find("name");
        enterPath(n != j.end() && n->is_string() ? n->get<std::string>() : placement ? std::string("(template placement)") : defaultName);
        throw nestedTooDeep(scopes_.empty() ? std::string() : scopes_.back().file, objectPath_);
    }
    if (placement) return buildPlacement(j, level);

    std::string name = defaultName;
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) {
            enterPath("?");
            failAt("name", "a string");
        }
        name = it->get<std::string>();
    }
    auto o = std::make_shared<SceneObject>(world_, name);
    enterPath(name);
    // For an object that comes from a placed template, this records the template's file and the
    // path inside it, not the place where it was put.
    if (origins_) (*origins_)[o.get()] = ObjectOrigin{scopes_.back().file, objectPath_};
    const std::size_t ownLength = objectPath_.size();
    readObjectSettings(*o, j, false);

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) failAt("components", "an array of components");
        // An object's own components are built before its children's, so creation indexes are
        // assigned parent first, and in array order within an object.
        for (std::size_t i = 0; i < it->size(); ++i) buildComponent(*o, (*it)[i], i);
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) failAt("children", "an array of objects");
        for (std::size_t i = 0; i < it->size(); ++i) {
            auto child = buildObject((*it)[i], level + 1, "Object");
            // Has to come before the push_back, which moves the pointer out of child. The child is
            // owned by children_, while parent_ only points back.
            child->transform_.parent_ = &o->transform_;
            o->transform_.children_.push_back(std::move(child));
            objectPath_.resize(ownLength);
        }
    }
    objectPath_.resize(parentLength);
    return o;
}

std::shared_ptr<SceneObject> SceneBuilder::buildPlacement(const nlohmann::json& j, int level) {
    const std::size_t parentLength = objectPath_.size();
    enterPath("(template placement)");
    const nlohmann::json& t = j["template"];
    if (!t.is_string()) failAt("template", "a template path \"templates/name.json\"");
    std::string file = Assets::normalizePath(t.get<std::string>());
    setField("template");
    // placing_ holds the templates now being built, outermost first. If A places B and B places A,
    // the inner placement finds A in {A, B} and fails instead of recursing. Placing one template
    // twice side by side is fine, since its path is popped after each.
    for (auto& p : placing_)
        if (p == file) fail("a template that does not place itself ('" + file + "' is already being placed)");
    if (std::string why = assets_.unreadable(file); !why.empty()) fail("an existing template file ('" + file + "': " + why + ")");
    auto tmpl = assets_.loadTemplate(file);

    // The template's objects are named inside their own file: set the placement's path aside.
    std::string outerPath;
    outerPath.swap(objectPath_);
    placing_.push_back(file);
    scopes_.push_back(Scope{file, true, {}, {}});
    // The level is passed on unchanged: the template's root takes the place of the placement and
    // adds no depth of its own.
    auto root = buildObject(tmpl->json(), level, tmpl->name());
    scopes_.back().roots.push_back(root.get());
    // Resolved before the name override below, so a reference inside the template that starts with
    // the root's own name still matches.
    resolveScope(scopes_.back());
    scopes_.pop_back();
    placing_.pop_back();

    // Overrides belong to the file that places the template.
    objectPath_.swap(outerPath);
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) failAt("name", "a string");
        root->name_ = it->get<std::string>();
    }
    // Swaps the temporary segment for the real name, so "Level/(template placement)" becomes
    // "Level/Crate" in errors about the overrides.
    objectPath_.resize(parentLength);
    enterPath(root->name_);
    readObjectSettings(*root, j, true);
    objectPath_.resize(parentLength);
    return root;
}

// Applies just the keys that are present, so a placement leaves the template's other values as
// they are. With placement set, "components" and "children" are not skipped and end up in the
// unknown-key error: a placement cannot change them.
void SceneBuilder::readObjectSettings(SceneObject& o, const nlohmann::json& j, bool placement) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "name" || isCommentKey(key)) continue;
        if (placement && key == "template") continue;
        if (!placement && (key == "components" || key == "children")) continue;
        // Set before the value is read, because the codecs receive this builder and their errors
        // take the field name from it.
        setField(key);
        if (key == "tag") {
            if (!v.is_string()) fail("a string");
            o.tag_ = v.get<std::string>();
        } else if (key == "layer") {
            if (v.is_string()) {
                int index = assets_.layerIndex(v.get<std::string>());
                if (index < 0) fail("a layer number 0-31 or a layer name from layers.json (unknown '" + v.get<std::string>() + "')");
                o.layer_ = index;
            } else {
                o.layer_ = static_cast<int>(detail::readWhole(v, *this, 0, 31));
            }
        } else if (key == "active") {
            if (!v.is_boolean()) fail("true or false");
            o.active_ = v.get<bool>();
        } else if (key == "position") {
            Vec3 p;
            FieldCodec<Vec3>::read(p, v, *this);
            o.transform_.localPosition_ = p;
        } else if (key == "rotation") {
            Quat q;
            FieldCodec<Quat>::read(q, v, *this);
            o.transform_.localRotation_ = q;
        } else if (key == "scale") {
            Vec3 s;
            if (v.is_number())
                s = Vec3(v.get<float>());
            else
                detail::readFloats(v, *this, &s.x, 3, 3, "an array of 3 numbers or one number");
            o.transform_.localScale_ = s;
        } else {
            fail(placement ? "one of name, tag, layer, active, position, rotation, scale (overrides of a placed template)"
                           : "one of name, tag, layer, active, position, rotation, scale, components, children");
        }
    }
    // The local values were written straight into the transform, so it is marked once here, after
    // the last of them.
    o.transform_.markDirty();
    field_.clear();
}

void SceneBuilder::buildComponent(SceneObject& o, const nlohmann::json& j, std::size_t index) {
    const std::string at = "components[" + std::to_string(index) + "]";
    setField(at);
    if (!j.is_object()) fail("a component {\"class\": \"Name\", fields...}");
    auto cit = j.find("class");
    if (cit == j.end() || !cit->is_string()) failAt(at + ".class", "the name of a component class");
    const std::string className = cit->get<std::string>();
    const ClassInfo* cls = ClassRegistry::instance().find(className);
    setField(at + ".class");
    if (!cls) fail("a registered component class (unknown '" + className + "')");
    // The registry also knows classes that are not components, so finding the name is not enough.
    if (!cls->isA(Component::staticClass())) fail("a component class ('" + className + "' is not a component)");
    if (!cls->canCreate()) fail("a component class that can be created ('" + className + "' is abstract)");
    std::shared_ptr<Component> c;
    try {
        c = std::dynamic_pointer_cast<Component>(cls->create());
    } catch (const std::exception& e) {
        // Turns an exception from the component's constructor into a LoadError that names the
        // file, object and component.
        fail("a component that can be created (" + className + "'s constructor failed: " + e.what() + ")");
    }
    if (!c) fail("a component class that can be created");
    // The component is tied to its object and given its creation index before any of its fields
    // are read.
    c->object_ = &o;
    world_.impl_->assignCreationIndex(*c);
    o.components_.push_back(c);
    components_.push_back(c);

    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "class" || isCommentKey(key)) continue;
        const FieldInfo* f = cls->findField(key);
        setField(className + "." + key);
        if (!f) {
            // Reached only when the class has no field called "enabled" itself; a field of that
            // name takes precedence over the built-in switch.
            if (key == "enabled") {
                if (!it->is_boolean()) fail("true or false");
                c->enabled_ = it->get<bool>();
                continue;
            }
            fail("a field of " + className + " (" + fieldNames(*cls) + ")");
        }
        try {
            f->read(*c, it.value(), *this);
        } catch (const LoadError&) {
            throw;
        } catch (const std::exception& e) {
            fail(std::string("a readable value (") + e.what() + ")");
        }
    }
    field_.clear();
}

// Checks the form of the reference and queues it; assign is called later, from resolveScope(), so
// whatever it captures must live until then. The file, path and field are copied because the
// builder will have moved on by the time a failure is reported.
void SceneBuilder::resolveObject(const nlohmann::json& ref, std::function<void(SceneObject&)> assign) {
    if (scopes_.empty()) fail("no references here");
    if (!ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string()) fail("a reference {\"ref\": \"Path/To/Object\"}");
    PendingRef p;
    p.path = ref["ref"].get<std::string>();
    p.assignObject = std::move(assign);
    p.file = scopes_.back().file;
    p.objectPath = objectPath_;
    p.field = currentField();
    scopes_.back().refs.push_back(std::move(p));
}

void SceneBuilder::resolveComponent(const nlohmann::json& ref, const ClassInfo& wanted, std::function<void(Component&)> assign) {
    if (scopes_.empty()) fail("no references here");
    if (!ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string())
        fail("a reference {\"ref\": \"Path/To/Object\", \"component\": \"Class\"}");
    PendingRef p;
    p.path = ref["ref"].get<std::string>();
    // Optional. An empty class name has the same effect as leaving it out: resolveScope() then
    // searches by the wanted class alone.
    if (auto it = ref.find("component"); it != ref.end()) {
        if (!it->is_string()) fail("a class name in \"component\"");
        p.componentName = it->get<std::string>();
    }
    // A non-null wanted is what marks the entry as a component reference. Only the address is
    // kept, so the ClassInfo has to outlive the scope.
    p.wanted = &wanted;
    p.assignComponent = std::move(assign);
    p.file = scopes_.back().file;
    p.objectPath = objectPath_;
    p.field = currentField();
    scopes_.back().refs.push_back(std::move(p));
}

// Paths in a template are relative to its root: "Arm/Hand", or "." for the root itself. Paths in a
// scene start with the name of a root object. Leading slashes are ignored, and null means nothing
// was found.
SceneObject* SceneBuilder::findInScope(const Scope& scope, const std::string& rawPath) const {
    std::string_view path = rawPath;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (scope.isTemplate) {
        if (scope.roots.empty()) return nullptr;
        SceneObject* root = scope.roots.front();
        if (path.empty() || path == ".") return root;
        // Tried first, so a child with the same name as the root wins over the root-name form
        // below.
        if (Transform* t = root->transform().find(path)) return &t->object();
        // Also accept a path that starts with the template root's own name.
        std::size_t slash = path.find('/');
        if (path.substr(0, slash) == root->name()) {
            if (slash == std::string_view::npos) return root;
            if (Transform* t = root->transform().find(path.substr(slash + 1))) return &t->object();
        }
        return nullptr;
    }
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (SceneObject* r : scope.roots) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        // Without a match the loop goes on: several roots may share a name, and a later one may
        // hold the rest of the path.
        if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->object();
    }
    return nullptr;
}

// Errors are thrown with the place stored in each PendingRef, not through fail(), whose current
// path and field no longer belong to the reference.
void SceneBuilder::resolveScope(Scope& scope) {
    for (PendingRef& p : scope.refs) {
        SceneObject* o = findInScope(scope, p.path);
        if (!o) throw LoadError(p.file, p.objectPath, p.field, "a reference to an object of this file (nothing at '" + p.path + "')");
        if (!p.wanted) {
            p.assignObject(*o);
            continue;
        }
        Component* c = nullptr;
        if (!p.componentName.empty()) {
            const ClassInfo* cls = ClassRegistry::instance().find(p.componentName);
            if (!cls)
                throw LoadError(p.file, p.objectPath, p.field, "a registered class in \"component\" (unknown '" + p.componentName + "')");
            c = o->find(*cls);
            if (!c) throw LoadError(p.file, p.objectPath, p.field, "a " + p.componentName + " on '" + p.path + "'");
            // The named class must also be of the wanted kind, because assignComponent is handed a
            // plain Component and gets no other check here.
            if (!c->classInfo().isA(*p.wanted))
                throw LoadError(p.file, p.objectPath, p.field, "a " + p.wanted->name() + " (" + p.componentName + " is not one)");
        } else {
            c = o->find(*p.wanted);
            if (!c) throw LoadError(p.file, p.objectPath, p.field, "a " + p.wanted->name() + " on '" + p.path + "'");
        }
        p.assignComponent(*c);
    }
    scope.refs.clear();
}

std::shared_ptr<const Template> SceneBuilder::loadTemplate(const std::string& rawPath) {
    std::string file = Assets::normalizePath(rawPath);
    if (std::string why = assets_.unreadable(file); !why.empty()) fail("an existing template file ('" + file + "': " + why + ")");
    auto tmpl = assets_.loadTemplate(file);
    // The file is entered before its trial build, so templates whose fields name each other, or
    // themselves, find the entry and do not build without end.
    if (validated_ && validated_->insert(file).second) {
        // Build it once now, so its faults are reported with the load rather than at a spawn.
        try {
            // A separate builder keeps the trial's scopes, path and field apart from the load in
            // progress, and the copy it builds is dropped with it.
            SceneBuilder dry(world_, validated_);
            dry.buildTemplate(*tmpl);
        } catch (...) {
            // Taken out again so that a later load tries it anew. When A names a faulty B, the
            // exception passes through both levels and removes both.
            validated_->erase(file);
            throw;
        }
    }
    return tmpl;
}

std::shared_ptr<Object> SceneBuilder::loadResource(const std::string& name, const ClassInfo& wanted) {
    std::string file = Assets::normalizePath("resources/" + name + ".json");
    if (std::string why = assets_.unreadable(file); !why.empty()) fail("an existing resource ('" + file + "': " + why + ")");
    auto r = assets_.loadResource(name);
    // Checked here, where the referring field is known, so the caller gets an object of the wanted
    // class or an error naming both classes.
    if (!r->isA(wanted)) fail("a resource of class " + wanted.name() + " ('" + name + "' is a " + r->classInfo().name() + ")");
    return r;
}

} // namespace engine
