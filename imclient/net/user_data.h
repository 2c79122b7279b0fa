#pragma once
// Users' public data from the user-data web service: a small XML document
// whose root's child elements are the fields ("logourl", ...).
//
// Threads: asked and answered on the UI thread.
#include <functional>
#include <map>
#include <string>

struct UserDataRecord {
    std::map<std::wstring, std::wstring> fields;  // element name -> text
    std::wstring Get(const std::wstring& name) const {
        const auto it = fields.find(name);
        return it == fields.end() ? std::wstring() : it->second;
    }
};

using UserDataCallback = std::function<void(const UserDataRecord& record, const std::wstring& user, bool error)>;

// The service's address for the user: the option "UserDataServer" (a host,
// reached over https, or a base address with its scheme) followed by
// "/qirvoclient/getuserforim.aspx?username=<user, percent-encoded>&type=<type>";
// empty without the option.
std::string UserDataAddress(const std::wstring& user, int type);

// Asks for the user's data (type 1) and delivers it later; the error flag
// is set, with an empty record, when the option is missing, the request
// fails, the service refuses or the reply is no XML document.
void FetchUserData(const std::wstring& user, UserDataCallback callback);
