#pragma once
// A self-signed certificate and its private key, made afresh for one test
// run, so that a test serves https on 127.0.0.1 with a certificate nobody
// else trusts: the client under test trusts it only through its own CA
// setting, which the test points at `certificatePem` written to a file.
//
// Threads: any.

#include <string>

namespace testkit {

struct TlsIdentity {
    std::string certificatePem;  // also the only certificate authority that signs it
    std::string privateKeyPem;
};

// A P-256 key and a certificate for "127.0.0.1" and "localhost" (subject
// alternative names), valid from an hour ago for a day. Empty members when
// OpenSSL fails.
TlsIdentity makeSelfSignedIdentity();

}  // namespace testkit
