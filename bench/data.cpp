// Reading data files: a 1 MB property-set text and a 5,000-row spreadsheet-XML table, both
// generated here in the shapes the game's files have.
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Nested records with "#" items, comments and a multi-line value, repeated to about 1 MB.
std::string propertySetText() {
    std::string text;
    // The size is tested only between blocks, so the text ends on a whole block and passes
    // 1,048,576 bytes by less than one block.
    for (int block = 0; text.size() < 1024 * 1024; ++block) {
        text += "stage" + std::to_string(block) + "\n";
        text += "\tname=Stage " + std::to_string(block) + ";\tshown on the map\n";
        text += "\tgoal=" + std::to_string(block * 150) + ";\n";
        text += "\tcustomers\n";
        for (int i = 0; i < 6; ++i) {
            text += "\t\t#\n";
            text += "\t\t\ttype=customer_" + std::to_string(i) + ";\n";
            text += "\t\t\tdelay=" + std::to_string(i) + ".25;\n";
        }
        // The value starts on the line after "intro=", holds both a CRLF and a bare LF, and runs
        // to the semicolon on its own line.
        text += "\tintro=\nWelcome to the promenade!\r\nServe them quickly.\n;\n";
    }
    return text;
}

// Writes one header row naming five columns, then the given number of data rows; with 0 the table
// has its header alone.
std::string tableText(int rows) {
    std::string text = "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:"
                       "office:spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:"
                       "spreadsheet\">\n<Worksheet ss:Name=\"Goods\"><Table>\n<Row>";
    const char* columns[] = {"id", "price", "color", "station", "text"};
    for (const char* column : columns) {
        text += std::string("<Cell><Data ss:Type=\"String\">") + column + "</Data></Cell>";
    }
    text += "</Row>\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        // Only four cells are written for five columns: ss:Index="4" jumps over "color", and the
        // cell after it falls in column 5, "text". Row 7 thus holds good_7, 7, no color, station_7
        // and a text broken in two by the line feed that &#10; stands for.
        text += "<Row><Cell><Data ss:Type=\"String\">good_" + n + "</Data></Cell>" +
                "<Cell><Data ss:Type=\"Number\">" + n + "</Data></Cell>" +
                "<Cell ss:Index=\"4\"><Data ss:Type=\"String\">station_" + n + "</Data></Cell>" +
                "<Cell><Data ss:Type=\"String\">A fine good,&#10;number " + n +
                "</Data></Cell></Row>\n";
    }
    text += "</Table></Worksheet></Workbook>\n";
    return text;
}

void BM_ParsePropertySet1MB(benchmark::State& state) {
    const std::string text = propertySetText();
    // Checked once before timing, since a parse that gave up early would otherwise pass for a fast
    // one. Looking up "stage0.goal" also shows that the nesting was read, and this set is gone
    // before the loop starts.
    if (KZPropertySet set; !set.parse("bench", text) || !set.has("stage0.goal")) {
        state.SkipWithError("the property set does not read");
        return;
    }
    for (auto _ : state) {
        // A new set for each pass keeps one parse from meeting the entries of the last; making and
        // destroying it is part of the measured time.
        KZPropertySet set;
        benchmark::DoNotOptimize(set.parse("bench", text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePropertySet1MB)->Unit(benchmark::kMillisecond);

void BM_LoadTable5000Rows(benchmark::State& state) {
    const std::string text = tableText(5000);
    // The text has 5,001 Row elements, so a count of 5,000 means that the header was taken as
    // column names and not as a record.
    if (PLDBTable table; !table.parseText(text) || table.getRecordCount() != 5000) {
        state.SkipWithError("the table does not read its 5,000 rows");
        return;
    }
    for (auto _ : state) {
        PLDBTable table;
        benchmark::DoNotOptimize(table.parseText(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadTable5000Rows)->Unit(benchmark::kMillisecond);

} // namespace
