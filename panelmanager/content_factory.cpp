#include "content_factory.h"

#include "qvcontent.h"

namespace qvpanel {

QvContent* createContent(const std::string& name) {
    return plat::createByName<QvContent>(name).release();
}

}  // namespace qvpanel
