#include "Platform/Database/Reference.h"

#include "Platform/Foundation/Json.h"

#include "Platform/Database/Database.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"

namespace platform::database {

using foundation::JsonAccess;

Reference Reference::child(std::string_view path) const {
  Path full = path_;
  for (auto& key : parsePath(path)) full.push_back(std::move(key));
  bool valid = valid_ && isValidPath(full);
  if (!valid) runtime::Log::line("Database: invalid path " + foundation::quotedLogText(database::pathText(path_)) + " + " +
                                foundation::quotedLogText(path));
  return Reference(database_, std::move(full), valid);
}

Reference Reference::childByAutoId() const {
  auto database = database_.lock();
  if (!database) return Reference(database_, path_, false);
  Path full = path_;
  full.push_back(database->nextPushKey());
  return Reference(database_, std::move(full), valid_);
}

std::optional<std::string> Reference::key() const {
  if (path_.empty()) return std::nullopt;
  return path_.back();
}

std::shared_ptr<Database> Reference::usable(std::string_view operation) const {
  if (!valid_) {
    runtime::Log::line("Database: " + std::string(operation) + " ignored for the invalid path " +
                       foundation::oneLineText(pathText()));
    return nullptr;
  }
  return database_.lock();
}

Reference::ObserverHandle Reference::observe(EventType type, Callback callback, Cancel cancel) const {
  auto database = usable("observe");
  return database ? database->observe(path_, type, std::move(callback), std::move(cancel)) : 0;
}

void Reference::removeObserver(ObserverHandle handle) const {
  if (handle == 0) return;
  if (auto database = database_.lock()) database->removeObserver(handle);
}

void Reference::removeAllObservers() const {
  if (auto database = usable("removeAllObservers")) database->removeAllObservers(path_);
}

namespace {
bool writable(const Reference& reference, std::string_view operation) {
  if (!isInfoPath(reference.path())) return true;
  runtime::Log::line("Database: " + std::string(operation) +
                     " ignored: " + foundation::oneLineText(reference.pathText()) + " is read-only");
  return false;
}
}  // namespace

void Reference::setValue(const foundation::JsonValue& value) const {
  auto database = usable("setValue");
  if (database && writable(*this, "setValue")) database->write(path_, value);
}

void Reference::setValue(const std::map<std::string, std::string>& record) const {
  setValue(JsonAccess::value(platform::foundation::Json(record)));
}

void Reference::updateChildValues(const foundation::JsonObject& values) const {
  auto database = usable("updateChildValues");
  if (database && writable(*this, "updateChildValues")) database->update(path_, values.asValue());
}

void Reference::removeValue() const {
  auto database = usable("removeValue");
  if (database && writable(*this, "removeValue")) database->write(path_, JsonAccess::value(nullptr));
}

void Reference::onDisconnectRemoveValue() const {
  auto database = usable("onDisconnectRemoveValue");
  if (database && writable(*this, "onDisconnectRemoveValue")) database->onDisconnectWrite(path_, JsonAccess::value(nullptr));
}

void Reference::cancelDisconnectOperations() const {
  auto database = usable("cancelDisconnectOperations");
  if (database && writable(*this, "cancelDisconnectOperations")) database->cancelDisconnect(path_);
}

}  // namespace platform::database
