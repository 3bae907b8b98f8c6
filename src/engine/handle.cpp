#include "engine/handle.h"

#include "engine/trivial_vector.h"

namespace hueleaf {

namespace {

// The generation table; slot 0 is never handed out (it is made with the first slot).
struct SlotTable {
    detail::TrivialVector<uint32_t> generations;
    detail::TrivialVector<uint32_t> freeSlots;
};

// Made before any code runs and never destroyed: handles in statics may be tested during exit,
// and every object made and every handle read looks the table up, so it is reached without
// asking whether it has been made yet.
union TableStorage {
    SlotTable table;
    constexpr TableStorage() : table() {}
    ~TableStorage() {}
};
constinit TableStorage storage;

SlotTable& Slots() {
    return storage.table;
}

uint32_t TakeSlot() {
    SlotTable& t = Slots();
    if (!t.freeSlots.empty()) {
        uint32_t slot = t.freeSlots.back();
        t.freeSlots.pop_back();
        return slot;
    }
    if (t.generations.empty()) t.generations.push_back(1);  // slot 0
    t.generations.push_back(1);
    return static_cast<uint32_t>(t.generations.size() - 1);
}

}  // namespace

Object::Object() : slot_(TakeSlot()), generation_(Slots().generations[slot_]) {}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    SlotTable& t = Slots();
    // A generation of 0 would match a default handle's; skip it on wrap-around.
    uint32_t& g = t.generations[slot_];
    g = g + 1 == 0 ? 1 : g + 1;
    t.freeSlots.push_back(slot_);
}

bool Object::IsAlive(uint32_t slot, uint32_t generation) {
    const SlotTable& t = Slots();
    return slot < t.generations.size() && t.generations[slot] == generation;
}

}  // namespace hueleaf
