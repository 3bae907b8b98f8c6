#include "engine/handle.h"

#include <vector>

namespace hueleaf {

namespace {

// The generation table. Never freed: handles in statics may be tested during exit.
struct SlotTable {
    std::vector<uint32_t> generations{1};  // slot 0 is never handed out
    std::vector<uint32_t> freeSlots;
};

SlotTable& Slots() {
    static SlotTable* table = new SlotTable();
    return *table;
}

uint32_t TakeSlot() {
    SlotTable& t = Slots();
    if (!t.freeSlots.empty()) {
        uint32_t slot = t.freeSlots.back();
        t.freeSlots.pop_back();
        return slot;
    }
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
