#pragma once

// A small ESC/POS reader for what the till sends: the commands its builders use (ESC @ t a E ! p, GS ! v0
// V), text, and GS v 0 raster images. The test printer writes what it reads next to every job, and tests
// read the till's jobs back with it; an independent parser (tests/escpos-check) checks that it reads the
// same commands.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velbay::testprinter {

struct EscPosItem {
    enum class Kind { Command, Text, Raster };

    Kind kind = Kind::Command;
    QString name;       // "ESC @", "GS !", "GS v0", "GS V", ...; empty for text
    QByteArray args;    // parameter bytes; for GS v0 its m xL xH yL yH
    QByteArray text;    // the bytes of a text run, line feeds included
    int codeTable = 0;  // for text: the ESC t table in force when it was sent
    QString decoded;    // for text: the bytes read in that table (decodeCodeTable)
    QImage image;       // a raster: Format_Mono, colour 1 = a black dot
};

struct EscPosDecoding {
    QList<EscPosItem> items;
    // Where reading stopped: an unknown or cut-off command. Everything before it is in `items`.
    std::optional<QString> error;

    // The readable form written beside a job: one line per command, and each printed text line with the
    // style it prints in.
    QString toText() const;
    // [{"cmd": "ESC t", "args": [0]}, {"text": "..."}, {"cmd": "GS v0", "args": [...],
    //   "raster": {"width": dots, "height": rows, "bits": "<hex, rows top down, 1 = black>"}}]
    nlohmann::ordered_json toJson() const;
    // Every raster of the job stacked top to bottom, or a null image when there is none.
    QImage rasterImage() const;
    // The text runs joined, each read in its code table, for tests that look for what was printed.
    QString plainText() const;
    // The commands by name, in order (texts and rasters left out).
    QStringList commandNames() const;
};

EscPosDecoding decodeEscPos(const QByteArray& bytes);

// Text bytes read as a printer reads them in ESC t table `table`: 0 (PC437) and 16 (WPC1252) are known.
// A byte the table leaves undefined, and every byte above 0x7F in a table not known here, reads as U+FFFD,
// so that a job whose text does not belong to the table it selected shows it.
QString decodeCodeTable(const QByteArray& bytes, int table);

// Rows of a Format_Mono image as ESC/POS packs them: (width + 7) / 8 bytes per row, most significant bit
// leftmost, 1 = black.
QByteArray packedRows(const QImage& image);

}  // namespace velbay::testprinter
