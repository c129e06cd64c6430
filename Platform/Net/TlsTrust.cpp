/*
 * Replaces a libsoup session's certificate database with one read from a PEM file, leaving the
 * session unchanged when the name is empty or the file cannot be read.
 */
#include "Platform/Net/TlsTrust.h"

#include <libsoup/soup.h>

#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"

namespace platform::net {

void trustAuthorities(SoupSession* session, const std::string& file) {
  if (file.empty()) return;
  GError* error = nullptr;
  GTlsDatabase* database = g_tls_file_database_new(file.c_str(), &error);
  if (!database) {
    runtime::Log::line("HTTP: cannot read the certificate authorities in " + foundation::quotedLogText(file) + ": " +
                       foundation::oneLineText(error ? error->message : "unknown error") +
                       "; the system's authorities stay");
    g_clear_error(&error);
    return;
  }
  // The session takes its own reference through the property, so this one is dropped at once.
  g_object_set(session, "tls-database", database, nullptr);
  g_object_unref(database);
}

}  // namespace platform::net
