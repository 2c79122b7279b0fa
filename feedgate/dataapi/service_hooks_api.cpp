// Export: the data service's entries left empty.

#include "feedgate/api/service_hooks.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/netio/data_service.h"

std::vector<std::string> UnsetDataServiceHooks() {
    feedgate::dataapi::EnsureDataService();
    const DataService* service = DataService::Installed();
    return service ? service->UnsetServiceEntries() : std::vector<std::string>{"DataService"};
}
