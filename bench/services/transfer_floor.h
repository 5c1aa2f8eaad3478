#pragma once

// The floor of the transfer benchmarks: the same download and upload made by a bare libcurl easy
// handle against the fake enterprise server, with the test CA and the test token.

#include <string>

namespace velmo::net_test {
class SignedInEnterprise;
}

namespace transfer_floor {

// Posts {"fileId"} to path and writes the body to target.
bool Download(const velmo::net_test::SignedInEnterprise& server, const std::string& path, const std::string& fileId,
              const std::string& target);
// Sends source as a multipart form (token, fileId, file) to path.
bool Upload(const velmo::net_test::SignedInEnterprise& server, const std::string& path, const std::string& source,
            const std::string& fileId);

} // namespace transfer_floor
