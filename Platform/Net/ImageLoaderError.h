#pragma once

namespace platform::net {

/// Why an image loader request ended without an image (the value of its runtime::Error; a
/// request replaced by a newer one for the same image view ends with Error::cancellation()).
enum class ImageLoaderError {
  noUrl,           ///< the request carried no URL
  unsupportedUrl,  ///< not an absolute http or https URL
  downloadFailed,  ///< no connection, an error status, or more bytes than the download cap
  undecodable,     ///< not a PNG, JPEG or GIF, larger than the pixel cap, corrupt, or no thread to decode on
  overBudget,      ///< the pictures held already, or those downloading, fill the loader's budget
};

}  // namespace platform::net
