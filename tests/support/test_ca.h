// Certificate authorities made for a test run by the openssl command: each signs certificates for
// loopback servers, and its bundle file is what a client trusts it by.
//
//   TestCa::Trusted().BundleFile()   // hand to --ca-file, the "CA certificates" setting...
//   TestServer secure(TestServer::Https);           // signed by Trusted()
//   TestServer stranger(TestServer::HttpsOtherCa);  // signed by Other(): Trusted() refuses it
#pragma once

#include "support/temp_dir.h"

#include <string>

namespace vestrel::test {

class TestCa {
public:
    // The run's CA, made on first use; and a second one that nothing of the first vouches for.
    static const TestCa& Trusted();
    static const TestCa& Other();

    // The CA's certificate (PEM), the bundle that trusts it alone.
    std::string BundleFile() const { return dir_.File("ca.pem"); }
    // Writes a new key and a certificate for `host` (an IP address) that this CA signs.
    void Issue(const std::string& host, const std::string& keyFile,
               const std::string& certFile) const;

    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

private:
    explicit TestCa(const std::string& name);

    TempDir dir_;
};

} // namespace vestrel::test
