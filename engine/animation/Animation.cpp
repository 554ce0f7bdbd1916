/*
 * Plays keyed clips by writing sampled values straight onto scene objects. Starting a clip records
 * the game time, resolves its curves to targets and samples time 0 at once; after that OnFrame
 * derives the clip time from the clock, samples, fires the events that are due and lets go of the
 * clip at its end. The bindings hold raw pointers to curves, so they mean something only while
 * playing_ owns the clip. plays_ counts starts, which lets a running loop notice that an operation
 * it called has begun another play.
 */
#include "engine/animation/Animation.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <fmt/format.h>

namespace Engine {

ENGINE_REGISTER_COMPONENT(
    Animation, "Animation",
    "Plays named clips on its object, one at a time; clip events call operations of the object.")

using Property = AnimationClip::Property;

namespace {

bool KeysRectangle(Property p) {
    return p == Property::AnchorMin || p == Property::AnchorMax || p == Property::OffsetMin ||
           p == Property::OffsetMax || p == Property::AnchoredPosition;
}

} // namespace

void Animation::Reflect(Fields<Animation>& f) {
    f.Field("_clips", &Animation::_clips)
        .Items(0, 1000)
        .Field("_defaultClip", &Animation::_defaultClip)
        .Field("_playAutomatically", &Animation::_playAutomatically);
    // PlayOperation is a void wrapper that drops the result of Play, so a caller by name learns of
    // a missing clip only from the log.
    f.Operation("Play", &Animation::PlayOperation);
    f.Operation("Stop", &Animation::Stop);
}

// The clip becomes const and shared here, so a play in progress can own it too. Duplicate names
// are accepted, but a lookup by name stops at the first match.
void Animation::AddClip(AnimationClip clip) {
    _clips.push_back(std::make_shared<const AnimationClip>(std::move(clip)));
}

const AnimationClip* Animation::FindClip(std::string_view name) const {
    for (const ClipPtr& c : _clips) {
        if (c && c->name == name) {
            return c.get();
        }
    }
    return nullptr;
}

const AnimationClip* Animation::DefaultClip() const {
    // With no default name the first entry is taken, which may itself be null. A name that matches
    // nothing gives null and does not fall back to the first clip.
    if (_defaultClip.empty()) {
        return _clips.empty() ? nullptr : _clips.front().get();
    }
    return FindClip(_defaultClip);
}

bool Animation::Play() {
    const AnimationClip* clip = DefaultClip();
    if (clip == nullptr) {
        Log::Warning(_defaultClip.empty() ? std::string("Animation has no clip to play")
                                          : fmt::format("Animation has no clip '{}'", _defaultClip),
                     &GetSceneObject());
        return false;
    }
    return Play(clip->name);
}

bool Animation::Play(std::string_view name) {
    ClipPtr clip;
    for (const ClipPtr& c : _clips) {
        if (c && c->name == name) {
            clip = c;
            break;
        }
    }
    // A failed lookup returns before any state changes, so a clip already playing goes on.
    if (!clip) {
        Log::Warning(fmt::format("Animation has no clip '{}'", name), &GetSceneObject());
        return false;
    }
    // playing_ has to be set before Bind and Sample, which read from it. Playing the same clip
    // again is a full restart: new start time, new start values, and events from the first.
    playing_ = std::move(clip);
    ++plays_;
    startTime_ = Time::GameTime();
    nextEvent_ = 0;
    Bind();
    // The first values are in place before the next frame, but events at time 0 wait for OnFrame.
    Sample(0);
    return true;
}

void Animation::Stop() {
    playing_.reset();
}

bool Animation::IsPlaying() const {
    // At exactly the length this is already false, even though playing_ is held until OnFrame has
    // sampled the end and fired the last events.
    return playing_ && Time::GameTime() - startTime_ < playing_->length;
}

bool Animation::IsPlaying(std::string_view clip) const {
    return IsPlaying() && playing_->name == clip;
}

void Animation::Bind() {
    bound_ = 0;
    more_.clear();
    for (const AnimationClip::Curve& curve : playing_->curves) {
        SceneObject* target = FindBelow(GetSceneObject(), curve.path);
        Binding b;
        b.curve = &curve;
        RectTransform* rect = target ? target->GetComponent<RectTransform>() : nullptr;
        Graphic* graphic = target ? target->GetComponent<Graphic>() : nullptr;
        // Position and scale need only the object, the rectangle properties also a RectTransform,
        // and alpha a Graphic. A curve that fails is skipped with a warning, and the rest of the
        // clip still plays.
        const char* missing = target == nullptr                                  ? "no object"
                              : KeysRectangle(curve.property) && rect == nullptr ? "no rectangle"
                              : curve.property == Property::Alpha && !graphic    ? "no graphic"
                                                                                 : nullptr;
        if (missing != nullptr) {
            Log::Warning(fmt::format("Animation clip '{}' keys {} of '{}', but there is {} there",
                                     playing_->name, PropertyName(curve.property), curve.path,
                                     missing),
                         &GetSceneObject());
            continue;
        }
        Transform& t = target->GetTransform();
        b.transform = &t;
        b.rect = rect;
        b.graphic = graphic;
        switch (curve.property) {
        case Property::Position:
            b.start = t.LocalPosition();
            break;
        case Property::Scale:
            b.start = t.LocalScale();
            break;
        case Property::AnchorMin:
            b.start = glm::vec3(rect->AnchorMin(), 0);
            break;
        case Property::AnchorMax:
            b.start = glm::vec3(rect->AnchorMax(), 0);
            break;
        case Property::OffsetMin:
            b.start = glm::vec3(rect->OffsetMin(), 0);
            break;
        case Property::OffsetMax:
            b.start = glm::vec3(rect->OffsetMax(), 0);
            break;
        case Property::AnchoredPosition:
            b.start = glm::vec3(rect->AnchoredPosition(), 0);
            break;
        case Property::Alpha:
            b.start = glm::vec3(graphic->GetColor().a, 0, 0);
            break;
        }
        // Skipped curves take no slot. With ten usable curves the first eight fill bindings_ and
        // the other two go to more_, so Sample applies them in clip order.
        if (bound_ < bindings_.size()) {
            bindings_[bound_++] = b;
        } else {
            more_.push_back(b);
        }
    }
}

void Animation::Sample(float time) {
    const auto sample = [&](const Binding& b) {
        const glm::vec3 v = b.curve->Evaluate(time, b.start);
        Transform* t = b.transform.Get();
        if (t == nullptr) {
            return; // the keyed object is gone
        }
        RectTransform* rect = b.rect.Get();
        switch (b.curve->property) {
        case Property::Position:
            t->SetLocalPosition(v);
            break;
        case Property::Scale:
            t->SetLocalScale(v);
            break;
        case Property::AnchorMin:
            if (rect)
                rect->SetAnchorMin(glm::vec2(v));
            break;
        case Property::AnchorMax:
            if (rect)
                rect->SetAnchorMax(glm::vec2(v));
            break;
        case Property::OffsetMin:
            // SetOffsets takes both corners, so the other one is passed back as it stands now.
            // Curves for offsetMin and offsetMax can then run together without undoing each other.
            if (rect)
                rect->SetOffsets(glm::vec2(v), rect->OffsetMax());
            break;
        case Property::OffsetMax:
            if (rect)
                rect->SetOffsets(rect->OffsetMin(), glm::vec2(v));
            break;
        case Property::AnchoredPosition:
            if (rect)
                rect->SetAnchoredPosition(glm::vec2(v));
            break;
        case Property::Alpha:
            if (Graphic* g = b.graphic.Get()) {
                Color c = g->GetColor();
                c.a = v.x;
                g->SetColor(c);
            }
            break;
        }
    };
    for (std::size_t i = 0; i < bound_; ++i) {
        sample(bindings_[i]);
    }
    for (const Binding& b : more_) {
        sample(b);
    }
}

void Animation::FireEventsUpTo(float time) {
    // An operation may start another clip, or stop this one: the events of the clip that
    // was playing end there.
    const ClipPtr clip = playing_;
    const std::uint64_t play = plays_;
    while (plays_ == play && playing_ && nextEvent_ < clip->events.size() &&
           clip->events[nextEvent_].time <= time) {
        // The index moves on before the call: an operation that starts a clip sets nextEvent_ to
        // 0, and raising it afterwards would skip that clip's first event.
        const AnimationClip::Event& event = clip->events[nextEvent_++];
        bool called = false;
        for (const auto& owned : GetSceneObject().Components()) {
            Component& c = *owned;
            const TypeInfo* info = TypeRegistry::Find(typeid(c));
            if (const auto* op = info ? info->FindOperation(event.operation) : nullptr) {
                (*op)(c);
                called = true;
                break;
            }
        }
        if (!called) {
            Log::Error(fmt::format("Animation clip '{}' calls '{}', which no component of '{}' has",
                                   clip->name, event.operation, GetSceneObject().Name()),
                       &GetSceneObject());
        }
    }
}

void Animation::OnEnable() {
    if (_playAutomatically) {
        Play();
    }
}

void Animation::OnFrame() {
    if (!playing_) {
        return;
    }
    const std::uint64_t play = plays_;
    const float elapsed = Time::GameTime() - startTime_;
    const float length = playing_->length;
    // Clamping makes the last frame land on the end. With a length of 0.5 and 0.53 elapsed, the
    // clip is sampled at 0.5, and an event at 0.5 still fires before the clip is released.
    const float at = std::min(elapsed, length);
    Sample(at);
    FireEventsUpTo(at);
    // If an event started another play, playing_ now holds that one and must stay; elapsed and
    // length belong to the earlier play.
    if (plays_ == play && playing_ && elapsed >= length) {
        playing_.reset();
    }
}

void Animation::OnDisable() {
    Stop();
}

} // namespace Engine
