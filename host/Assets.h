#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace host {

// One file of the interface, kept Brotli-compressed inside the executable.
struct AssetEntry {
    std::string_view key; // "/" + path, UTF-8 (host/AssetKeys.h names them)
    std::span<const unsigned char> compressed;
};
using AssetTable = std::span<const AssetEntry>;

// The table compiled into the executable (assets/ and the Roboto fonts).
AssetTable assetTable();

// The window icon: 32x32 pixels, 8-bit RGBA, fully opaque (4,096 bytes, uncompressed).
std::span<const unsigned char, 4096> windowIconRgba();

// serveAsset's answer. A path that names no asset gives status 404 and an empty body.
struct AssetResponse {
    int status = 404;
    QByteArray body;
    QString mimeType;
    QList<std::pair<QByteArray, QByteArray>> headers; // always "Access-Control-Allow-Origin"

    bool found() const { return status == 200; }
};

// Answers an address of the interface's origin ("http://lumbra.localhost/assets/lumbra.qss"),
// or a path of it ("/assets/lumbra.qss"). The entry is decompressed anew on every call.
AssetResponse serveAsset(QStringView address);
AssetResponse serveAsset(AssetTable table, QStringView address);

// The bytes of the asset at `key`, through serveAsset; nothing when it is not found.
std::optional<QByteArray> assetBytes(QStringView key);

// The MIME type for the content served at `path` (a path without its leading "/").
QString assetMimeType(const QByteArray& content, QStringView path);

// Brotli-decompresses one entry; nothing when the data is not a whole, valid stream.
std::optional<QByteArray> decompressAsset(std::span<const unsigned char> compressed);

namespace detail {
extern const AssetEntry compiledAssets[];
extern const std::size_t compiledAssetCount;
extern const unsigned char compiledWindowIcon[4096];
} // namespace detail

} // namespace host
