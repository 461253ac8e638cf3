#include "support/test_ca.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vestrel::test {
namespace {

void Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("test CA: openssl failed: " + command);
    }
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

} // namespace

TestCa::TestCa(const std::string& name) {
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=" +
        name +
        "' -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
        Quoted(dir_.File("ca.key")) + " -out " + Quoted(BundleFile()));
}

const TestCa& TestCa::Trusted() {
    static const TestCa ca("Vestrel test CA");
    return ca;
}

const TestCa& TestCa::Other() {
    static const TestCa ca("Vestrel other test CA");
    return ca;
}

void TestCa::Issue(const std::string& host, const std::string& keyFile,
                   const std::string& certFile) const {
    static std::atomic<long> serial{1};
    const std::string request = certFile + ".csr";
    const std::string extensions = certFile + ".ext";
    std::ofstream(extensions) << "subjectAltName=IP:" << host
                              << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    Run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=" + host +
        " -keyout " + Quoted(keyFile) + " -out " + Quoted(request));
    Run("openssl x509 -req -in " + Quoted(request) + " -CA " + Quoted(BundleFile()) + " -CAkey " +
        Quoted(dir_.File("ca.key")) + " -set_serial " + std::to_string(serial++) +
        " -days 2 -extfile " + Quoted(extensions) + " -out " + Quoted(certFile));
}

} // namespace vestrel::test
