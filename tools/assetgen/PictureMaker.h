// Draws the pictures that a description file lists (flat shapes, gradients, lettering) and
// derives state variants (over, down, disabled) from drawn ones.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Description.h"

namespace assetgen {

class Lettering;

class PictureMaker {
public:
    // fontsDir holds the TrueType files that "text" commands name.
    explicit PictureMaker(const std::string& fontsDir);
    ~PictureMaker();

    // Runs every command of one description file; the pictures are kept by their asset path.
    void run(const std::vector<Line>& lines);

    const std::map<std::string, Canvas>& pictures() const { return m_pictures; }
    // Pictures marked "draft" are drawn only to derive others from; they are not written.
    bool isDraft(const std::string& name) const { return m_drafts.count(name) != 0; }

private:
    void drawShape(Canvas& canvas, const Line& line);
    void drawText(Canvas& canvas, const Line& line);
    void derive(const Line& line);

    std::string m_fontsDir;
    std::map<std::string, std::unique_ptr<Lettering>> m_fonts;
    std::map<std::string, Canvas> m_pictures;
    std::set<std::string> m_drafts;
};

} // namespace assetgen
