// The one installed backend of a platform service, reachable from anywhere:
//
//     class AnalyticsService : public ServiceSlot<IAnalytics, NoAnalytics> {};
//     AnalyticsService::Install(std::make_shared<AnalyticsLog>(...));   // src/app, or a test
//     AnalyticsService::Get().LogEvent(...);
//
// Until something is installed (and after installing null) the slot holds a `Fallback`, so Get()
// never returns null. Install on the main thread before other threads use the service.
#pragma once

#include <memory>
#include <utility>

namespace hueleaf {

template <class Interface, class Fallback>
class ServiceSlot {
  public:
    static Interface& Get() { return *Slot(); }
    static void Install(std::shared_ptr<Interface> service) {
        Slot() = service ? std::move(service) : std::make_shared<Fallback>();
    }

  private:
    static std::shared_ptr<Interface>& Slot() {
        static std::shared_ptr<Interface> service = std::make_shared<Fallback>();
        return service;
    }
};

}  // namespace hueleaf
