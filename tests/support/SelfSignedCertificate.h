#pragma once

#include <gio/gio.h>

#include <string>

#include "support/ScratchFolder.h"

namespace otvtest {

/// A certificate for 127.0.0.1 that no authority signed, with its key, made by openssl in a
/// scratch folder that goes with the object. `made()` is false when openssl could not make it.
class SelfSignedCertificate {
 public:
  SelfSignedCertificate();

  bool made() const { return made_; }
  const std::string& certificate() const { return certificate_; }
  const std::string& key() const { return key_; }
  /// The certificate with its key, for a server to present: a new reference, or null with what
  /// went wrong in `problem` (openssl could not make them, or they could not be loaded).
  GTlsCertificate* tlsCertificate(std::string& problem) const;

 private:
  ScratchFolder folder_;
  std::string certificate_;
  std::string key_;
  bool made_ = false;
};

}  // namespace otvtest
