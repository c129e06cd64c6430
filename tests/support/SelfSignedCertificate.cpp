#include "support/SelfSignedCertificate.h"

#include <cstdlib>

namespace otvtest {

SelfSignedCertificate::SelfSignedCertificate()
    : certificate_(folder_.file("cert.pem").string()), key_(folder_.file("key.pem").string()) {
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      key_ + " -out " + certificate_ + " >/dev/null 2>&1";
  made_ = std::system(make.c_str()) == 0;
}

GTlsCertificate* SelfSignedCertificate::tlsCertificate(std::string& problem) const {
  if (!made_) {
    problem = "openssl could not make a certificate";
    return nullptr;
  }
  GError* error = nullptr;
  GTlsCertificate* tls = g_tls_certificate_new_from_files(certificate_.c_str(), key_.c_str(), &error);
  if (!tls) problem = error ? error->message : "the certificate could not be loaded";
  g_clear_error(&error);
  return tls;
}

}  // namespace otvtest
