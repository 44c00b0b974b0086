// Files embedded into the executable at build time (see cmake/EmbedResources.cmake), handed
// out by numeric id as a program's resources are.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class ResourceKind {
  kHtml,     // XML and other files, by resource id
  kStrings,  // a string table, by host language number
};

struct EmbeddedResource {
  long id;
  ResourceKind kind;
  const unsigned char* data;
  std::size_t size;
};

// Registers a generated table of resources; one static instance per generated source file.
class ResourceRegistrar {
 public:
  ResourceRegistrar(const EmbeddedResource* resources, std::size_t count);
};

// The bytes of a resource, or nothing when no resource of that kind has the id.
std::optional<std::string_view> FindResource(long id, ResourceKind kind);
// Every registered resource of a kind, in registration order.
std::vector<EmbeddedResource> ResourcesOfKind(ResourceKind kind);

}  // namespace platform
