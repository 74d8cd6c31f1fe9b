#pragma once
// A component base with one class-wide instance: the first component of class T created while
// no live instance is registered becomes Instance(); later ones stay alive but are not it.
//
//   class Music : public Vantrel::Singleton<Music> {
//       IRONROAD_CLASS(Music, Vantrel::Singleton<Music>)
//   };
// A T that overrides onCreated calls Singleton<T>::onCreated() first.

#include "engine/Component.h"
#include "engine/Ref.h"

namespace Vantrel {

template <class T> class Singleton : public engine::Component {
    IRONROAD_CLASS_NAMED(Singleton<T>, "Singleton<" + T::className() + ">", engine::Component)
public:
    /// The registered instance; null when there is none or it has been destroyed.
    static T* Instance() {
        T* t = instance_.get();
        return t && !t->destroyed() ? t : nullptr;
    }

protected:
    void onCreated() override {
        if (!Instance()) instance_ = engine::Ref<T>(static_cast<T*>(this));
    }

private:
    static inline engine::Ref<T> instance_;
};

} // namespace Vantrel
