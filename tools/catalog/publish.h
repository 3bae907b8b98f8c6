// hueleaf-catalog publish: uploads a built bucket to an S3-compatible object store.
//
//     export AWS_ACCESS_KEY_ID=... AWS_SECRET_ACCESS_KEY=...
//     hueleaf-catalog publish BUCKET_DIR s3://BUCKET/PREFIX --endpoint URL [--region R]
//
// Every regular file under BUCKET_DIR goes to the object PREFIX/<its path> of BUCKET, path-style
// at the endpoint ("URL/BUCKET/PREFIX/colorings/info.json"), signed with AWS Signature V4
// (libcurl's). The store's listing is read first, and only files whose MD5 differs from the
// object's ETag are sent. Drawings and images are sent before the catalog, which goes last and
// only once every other file arrived, so a reader never finds a catalog that names a file not yet
// there. Content-Type follows the file's kind; Cache-Control is long for drawings and images and
// short for the catalog and the remote configuration. The credentials come from the environment
// and are never printed or logged.
#pragma once

#include <string>
#include <vector>

namespace hueleaf::catalog_tool {

// The MD5 of `data` in lower-case hex (an S3 ETag of a single-part upload, unquoted).
std::string Md5Hex(const std::string& data);

// Runs the command with the arguments after "publish"; the exit code (0, 1 on failure, 2 for bad
// arguments).
int Publish(const std::vector<std::string>& args);

}  // namespace hueleaf::catalog_tool
