// Signals whose handlers change the connections while the signal is emitting.
#include "platform/signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hueleaf {
namespace {

TEST(SignalTest, HandlerConnectedDuringAnEmitFirstRunsAtTheNext) {
    Signal<int> signal;
    std::vector<std::string> calls;
    std::optional<Connection> late;
    Connection first = signal.Connect([&](int v) {
        calls.push_back("first " + std::to_string(v));
        if (!late) late = signal.Connect([&](int w) { calls.push_back("late " + std::to_string(w)); });
    });
    signal.Emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    signal.Emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "late 2"}));
}

TEST(SignalTest, HandlerDisconnectedDuringAnEmitIsNotCalledAgain) {
    Signal<> signal;
    std::vector<std::string> calls;
    Connection second;
    Connection first = signal.Connect([&] {
        calls.push_back("first");
        second.Disconnect();
    });
    second = signal.Connect([&] { calls.push_back("second"); });
    Connection third = signal.Connect([&] { calls.push_back("third"); });
    signal.Emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    EXPECT_FALSE(second.Connected());
    EXPECT_EQ(signal.SubscriberCount(), 2u);
}

TEST(SignalTest, HandlerMayDisconnectItselfAndTheSignalMayDieInIt) {
    auto signal = std::make_unique<Signal<>>();
    int calls = 0;
    Connection self;
    self = signal->Connect([&] {
        ++calls;
        self.Disconnect();
        signal.reset();  // the owner goes away inside the emission
    });
    Connection after = signal->Connect([&] { ++calls; });
    signal->Emit();
    EXPECT_EQ(calls, 2);  // the emission's list was kept alive for the second handler
    EXPECT_FALSE(after.Connected());
    after.Disconnect();  // a connection that outlives its signal does nothing
}

}  // namespace
}  // namespace hueleaf
