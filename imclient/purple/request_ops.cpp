// Request UI operations. The client shows the chat library no dialogs of
// its own: a question (a certificate that cannot be verified, plain
// authentication without encryption, ...) is answered with its last action,
// which by the library's convention refuses; the server's registration form
// of an account being registered is filled with its name and password and
// sent; a form whose field is labelled "User" is filled with the
// find-contact dialog's search text and sent; an
// input that proposes a value (the conference server of a room list) takes
// it; any other form or input (a password among them) is cancelled. Answers come after the request
// call has returned, and never once the library has closed the request.
#include <purple.h>

#include "net/ui_dispatcher.h"
#include "purple/core_setup.h"
#include "purple/main_window_services.h"
#include "purple/registration_form.h"
#include "purple/ui_ops.h"
#include "text/text.h"

namespace {

struct Pending {
    PurpleRequestType type;
    bool closed = false;  // the library closed it (or it was answered)
    bool ran = false;
};

// Runs `answer` later unless the request is closed first or the core that
// asked has ended (its callbacks and their data are gone with it); then
// closes it.
void answerLater(Pending* pending, std::function<void()> answer) {
    const std::uint64_t run = CurrentCoreRun();
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([pending, run, answer = std::move(answer)] {
        if (pending->closed || CurrentCoreRun() != run) {
            delete pending;
            return;
        }
        pending->ran = true;
        answer();
        if (!pending->closed) purple_request_close(pending->type, pending);
    });
}

void* requestAction(const char*, const char*, const char*, int, PurpleAccount*, const char*, PurpleConversation*,
                    void* userData, size_t count, va_list actions) {
    PurpleRequestActionCb last = nullptr;
    int lastIndex = -1;
    for (size_t i = 0; i < count; ++i) {
        va_arg(actions, const char*);
        last = va_arg(actions, PurpleRequestActionCb);
        lastIndex = static_cast<int>(i);
    }
    auto* pending = new Pending{PURPLE_REQUEST_ACTION};
    answerLater(pending, [last, lastIndex, userData] {
        if (last) last(userData, lastIndex);
    });
    return pending;
}

void* requestInput(const char*, const char*, const char*, const char* value, gboolean, gboolean masked, gchar*,
                   const char*, GCallback ok, const char*, GCallback cancel, PurpleAccount*, const char*,
                   PurpleConversation*, void* userData) {
    auto* pending = new Pending{PURPLE_REQUEST_INPUT};
    const std::string text = value ? value : "";
    const GCallback answer = !masked && !text.empty() && ok ? ok : cancel;
    answerLater(pending, [answer, userData, text] {
        if (answer) reinterpret_cast<PurpleRequestInputCb>(answer)(userData, text.c_str());
    });
    return pending;
}

PurpleRequestField* userField(PurpleRequestFields* fields) {
    for (GList* group = purple_request_fields_get_groups(fields); group; group = group->next) {
        for (GList* it = purple_request_field_group_get_fields(static_cast<PurpleRequestFieldGroup*>(group->data)); it;
             it = it->next) {
            auto* field = static_cast<PurpleRequestField*>(it->data);
            const char* label = purple_request_field_get_label(field);
            if (label && std::string(label) == "User" &&
                purple_request_field_get_type(field) == PURPLE_REQUEST_FIELD_STRING)
                return field;
        }
    }
    return nullptr;
}

void* requestFields(const char*, const char*, const char*, PurpleRequestFields* fields, const char*, GCallback ok,
                    const char*, GCallback cancel, PurpleAccount* account, const char*, PurpleConversation*,
                    void* userData) {
    auto* pending = new Pending{PURPLE_REQUEST_FIELDS};
    answerLater(pending, [fields, ok, cancel, userData, account] {
        auto* window = MainWindowServices();
        PurpleRequestField* field = userField(fields);
        if (ok != nullptr && FillRegistrationForm(account, fields)) {
            reinterpret_cast<PurpleRequestFieldsCb>(ok)(userData, fields);
        } else if (field != nullptr && window != nullptr && ok != nullptr) {
            purple_request_field_string_set_value(field, plat::text::toUtf8(window->GetFindContactText()).c_str());
            reinterpret_cast<PurpleRequestFieldsCb>(ok)(userData, fields);
        } else if (cancel != nullptr) {
            reinterpret_cast<PurpleRequestFieldsCb>(cancel)(userData, fields);
        }
        purple_request_fields_destroy(fields);
    });
    return pending;
}

void closeRequest(PurpleRequestType, void* handle) {
    auto* pending = static_cast<Pending*>(handle);
    if (pending == nullptr) return;
    pending->closed = true;
    if (pending->ran) delete pending;
}

PurpleRequestUiOps ops = {requestInput, nullptr, requestAction, requestFields, nullptr, closeRequest,
                          nullptr,      nullptr, nullptr,       nullptr,       nullptr};

}  // namespace

void InstallRequestUiOps() { purple_request_set_ui_ops(&ops); }
