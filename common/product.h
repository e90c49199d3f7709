// Names shared by every part of the product.
#pragma once

namespace qv {

// HKEY_CURRENT_USER key of the settings, built from the vendor prefix and the product name.
constexpr const char kVendorKey[] = "Software\\Velmondi\\";
constexpr const char kProductName[] = "Quorvane";
constexpr const char kProductKey[] = "Software\\Velmondi\\Quorvane";

} // namespace qv
