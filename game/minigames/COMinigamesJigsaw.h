// The picture jigsaw: a window of a department's picture with eight holes over it, and sixteen
// turned pieces in the tray, eight of them decoys from elsewhere in the picture. A piece fits its
// own hole when it stands upright; each fit is a goal, eight complete the attempt.
#pragma once

#include "minigames/COMinigames.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct COMinigamesJigsawPrivate;

class COMinigamesJigsaw : public COMinigames {
    KZ_REFLECTED_OBJECT(COMinigamesJigsaw)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMinigamesJigsaw";
    // The entity types its board adds as it is dealt.
    static std::vector<std::string> boardTypes();

    explicit COMinigamesJigsaw(KZEntity* owner);
    ~COMinigamesJigsaw() override;

    void pause() override;
    void resume() override;
    void restart() override;
    void setStage(std::string stageName) override;

    void loadBoard();
    void onPieceClick(KZEntity* piece);
    void returnHeldPiece(KZEntity* entity);
    void onMarkClick(KZEntity* mark);
    void onRightMouseUp(KZEntity* entity, int x, int y);
    void onPieceIn(KZEntity* piece);
    void onPieceOut(KZEntity* piece);

    // State for tests and the play-through.
    KZEntity* getBoardArea() const;
    KZEntity* getPicture() const;
    const std::vector<KZEntity*>& getMarks() const;
    const std::vector<KZEntity*>& getPieces() const;
    const std::map<KZEntity*, KZEntity*>& getMarkPiece() const;
    KZEntity* getHeldPiece() const;
    KZEntity* getHoveredPiece() const;
    const std::string& getLastDepartment() const;
    float getCropX() const;
    float getCropY() const;
    // Accepted top-left corners of the sixteen cuts, holes first, in the department's space.
    const std::vector<std::pair<float, float>>& getCuts() const;
    // The turned picture of a piece (first child of its window).
    static KZEntity* artOf(KZEntity* piece);

private:
    void onKeyedChildAdded(KZEntity* entity, KZEntity* child, const std::string& keyPath);
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void update(KZEntity* entity, float step);
    void removeGlow(KZEntity* glow);

    std::unique_ptr<COMinigamesJigsawPrivate> m;
};
