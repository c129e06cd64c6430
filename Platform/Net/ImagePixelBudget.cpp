#include "Platform/Net/ImagePixelBudget.h"

#include <cairo.h>

namespace platform::net {
namespace {

// The count a surface holds, given back when cairo destroys the surface.
struct Charge {
  std::shared_ptr<std::atomic<std::size_t>> held;
  std::size_t bytes;
};

const cairo_user_data_key_t kChargeKey{};

void release(void* data) {
  auto* charge = static_cast<Charge*>(data);
  charge->held->fetch_sub(charge->bytes);
  delete charge;
}

}  // namespace

std::size_t ImagePixelBudget::cost(cairo_surface_t* surface) {
  return static_cast<std::size_t>(cairo_image_surface_get_width(surface)) *
         static_cast<std::size_t>(cairo_image_surface_get_height(surface)) * 4;
}

bool ImagePixelBudget::charge(cairo_surface_t* surface) {
  if (cairo_surface_get_user_data(surface, &kChargeKey) != nullptr) return true;
  const std::size_t bytes = cost(surface);
  if (bytes > capacity_ || held_->load() > capacity_ - bytes) return false;
  auto* charge = new Charge{held_, bytes};
  if (cairo_surface_set_user_data(surface, &kChargeKey, charge, release) != CAIRO_STATUS_SUCCESS) {
    delete charge;
    return false;
  }
  held_->fetch_add(bytes);
  return true;
}

}  // namespace platform::net
