/*
 * Fills the registry with the two fixture classes so that tests can reach their members by name.
 * Published fields and the event are described per class, while methods, the shared slot and
 * accessor properties are filed in one run. The classes are filed first, and the members are then
 * hung on them.
 */
#include "TestPackage.h"

namespace vel::regtest {

VEL_PUBLISHED(TAnimal)
{
    p.Property("Caption", &TAnimal::FCaption);
    p.Property("Legs", &TAnimal::FLegs);
    p.Property("Tame", &TAnimal::FTame);
    p.Event<TNotifyEvent>("OnFeed", &TAnimal::FOnFeed);
}

VEL_PUBLISHED(TDog) {}

void RegisterTestPackage()
{
    // A static initializer runs its lambda on the first call alone, so fixtures may call this
    // repeatedly without filing duplicates.
    static const bool done = [] {
        const TClass animal = TAnimal::StaticClass();
        const TClass dog = TDog::StaticClass();
        RegisterClassesInScript({animal, dog});
        RegisterComponentConstructor(animal);
        RegisterNativeMethod<&TAnimal::Speak>(animal, "Speak");
        RegisterNativeMethod<&TAnimal::Add>(animal, "Add");
        RegisterNativeMethod<&TAnimal::Grow>(animal, "Grow");
        RegisterNativeMethod<&TAnimal::Fail>(animal, "Fail");
        // A virtual method by slot: each class files its own code for the slot.
        TMethodTypeData voice;
        voice.IsFunction = true;
        RegRegisterMethod(animal, "Voice", voice, {TypeInfoString()}, VoiceSlot);
        RegisterNativeVirtualSlot<&TAnimal::GenericVoice>(animal, VoiceSlot);
        RegisterNativeVirtualSlot<&TDog::DogVoice>(dog, VoiceSlot);
        RegisterNativeIndexedProperty<&TAnimal::Item, &TAnimal::SetItem>(animal, "Items", true);
        RegisterNativeProperty<&TAnimal::Weight, &TAnimal::SetWeight>(animal, "Weight");
        RegisterNativeEvent<TNotifyEvent>();
        return true;
    }();
    (void)done;
}

} // namespace vel::regtest
