/*
 * Collects the embedded resource tables in one registry and looks them up by id and kind with a
 * linear scan.
 */
#include "platform/resources.h"

namespace platform {
namespace {

// Built on first use, so registrars that run during static initialisation find it ready whatever
// their order.
std::vector<EmbeddedResource>& Registry() {
  static std::vector<EmbeddedResource> registry;
  return registry;
}

}  // namespace

ResourceRegistrar::ResourceRegistrar(const EmbeddedResource* resources, std::size_t count) {
  Registry().insert(Registry().end(), resources, resources + count);
}

// With duplicates the first registered wins; the view points at the registered bytes.
std::optional<std::string_view> FindResource(long id, ResourceKind kind) {
  for (const EmbeddedResource& r : Registry())
    if (r.id == id && r.kind == kind)
      return std::string_view(reinterpret_cast<const char*>(r.data), r.size);
  return std::nullopt;
}

std::vector<EmbeddedResource> ResourcesOfKind(ResourceKind kind) {
  std::vector<EmbeddedResource> result;
  for (const EmbeddedResource& r : Registry())
    if (r.kind == kind) result.push_back(r);
  return result;
}

}  // namespace platform
