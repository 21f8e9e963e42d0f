// The map's quest list: a pad per step, each shown once the steps before it are done; a quest
// seen done for the first time flies its check mark in, bursts and chimes once; the list tells
// the next-mall button whether the mall is finished.
#include "map/COMap.h"
#include "map/COMapPrivate.h"

#include "base/MRK3Save.h"
#include "core/KZCheckedFormat.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DButton.h"

#include <vector>

namespace {

// Whether a quest is done, and its progress text ("" for none).
struct QuestState {
    bool done = false;
    std::string progress;
};

QuestState evaluateQuest(const std::string& type, const std::vector<DepartmentEntry>& departments) {
    QuestState quest;
    const int total = static_cast<int>(departments.size());
    if (type == "buyAllDept" || type == "goalAllDept") {
        int count = 0;
        for (const DepartmentEntry& entry : departments) {
            if (type == "buyAllDept" ? entry.state != DepartmentEntry::NOT_BOUGHT
                                     : entry.rank >= 1) {
                ++count;
            }
        }
        quest.done = count == total;
        quest.progress = formatString("(%d/%d)", count, total);
    } else if (type == "buyMall") {
        quest.done = MRK3Save::getReachedMall() > MRK3Save::getMall();
    }
    return quest;
}

} // namespace

void COMap::showQuests() {
    const std::string world = MRK3Save::getWorld();
    const std::string questPath = formatString("/assets/floor/%s_Quest.xml", world.c_str());
    if (d->questTable.getRecordCount() == 0) {
        d->questTable.load(questPath);
    }
    // A rebuilt list takes the old one's place in the drawing order: a tutorial raised above
    // the map stays above it.
    int place = -1;
    if (d->questListPad) {
        place = d->questListPad->zOrder();
        d->questListPad->removeFromParent();
        d->questListPad = nullptr;
    }
    auto addList = [&](const std::string& type) {
        return place < 0 ? owner()->appendNewChild(type) : owner()->insertNewChild(place, type);
    };
    // The old marks go with the old pad, and the hold on the buttons of those still flying.
    d->questMarkConnections.clear();
    const int lost = static_cast<int>(d->questMarksFlying.size());
    d->questMarksFlying.clear();
    if (lost > 0) {
        d->questAnimations -= lost;
        if (d->questAnimations <= 0) {
            d->questAnimations = 0;
            restoreMapButtons();
        }
    }
    d->questEntry = nullptr;
    if (MRK3Save::getReachedMall() > MRK3Save::getMall()) {
        d->questListPad = addList("mapCompletedQuestList");
        return;
    }
    KZEntity* pad = addList(world + "_mapQuestList");
    d->questListPad = pad;

    const int rows = d->questTable.getRecordCount();
    // A row without a type, a text or a step from 1 on is left out, told once naming the
    // table: its places on the list could only be guessed.
    std::vector<bool> usable(static_cast<size_t>(rows), true);
    int lastUsable = -1;
    for (int i = 0; i < rows; ++i) {
        const KZPropertySet* row = d->questTable.getRecordAt(i);
        int step = 0;
        const bool hasStep = row->has("step") && readPropertyInt(row->getString("step"), step) &&
                             row->getString("step") == std::to_string(step) && step >= 1;
        if (!hasStep || !row->has("type") || !row->has("text")) {
            usable[static_cast<size_t>(i)] = false;
            if (KZFileSystem::instance()->firstDamageReport(questPath)) {
                KZLOG_ERROR("%s: quest row %d has no type, text or step from 1 on; it is left out",
                            questPath.c_str(), i + 1);
            }
            continue;
        }
        lastUsable = i;
    }
    int previousStep = 1;
    bool stepDone = true;
    bool allDone = true;
    for (int i = 0; i < rows; ++i) {
        if (!usable[static_cast<size_t>(i)]) {
            continue;
        }
        KZPropertySet* row = d->questTable.getRecordAt(i);
        const std::string type = row->getString("type");
        const int step = row->getInt("step");
        KZEntity* text = d->need(pad, formatString("pad%d.text%d", step, i));
        KZEntity* mark = d->need(pad, formatString("pad%d.mark%d", step, i));
        KZEntity* progress = d->need(pad, formatString("pad%d.progress%d", step, i));
        // A quest without its three places is still counted, but shows nothing.
        const bool shows = text && mark && progress;
        if (shows) {
            mapui::setTextST(text, row->getString("text"));
        }
        if (step != previousStep) {
            if (!stepDone) {
                mapui::setVisible(pad->getByKey(formatString("pad%d", step)), false);
            }
            allDone = allDone && stepDone;
            stepDone = true;
            previousStep = step;
        }
        const QuestState quest = evaluateQuest(type, d->departments);
        if (shows && !quest.progress.empty()) {
            mapui::setText(progress, quest.progress);
        }
        if (type == "buyMall" && d->nextMallWithoutMap) {
            // The next mall cannot open in this content: its quest would never be done.
            mapui::setVisible(pad->getByKey(formatString("pad%d", step)), false);
        } else if (type == "buyMall") {
            if (shows) {
                // The last mall's step ends the game: no next mall to name, where the texts
                // give the end's own wording ("<text>.end").
                PLStringTable* strings = PLStringTable::instance();
                std::string id = row->getString("text");
                if (MRK3Save::getMall() >= d->lastMall && strings->hasf("%s.end", id.c_str())) {
                    id += ".end";
                }
                mapui::setText(text, kzCheckedFormat(strings->getString(id), d->mallCost));
            }
            d->questEntry = shows ? mark : nullptr;
        }
        if (i == lastUsable) {
            // The last row's own step is left out: it holds the quest of opening the next mall.
            d->allQuestsDone = allDone;
        }
        if (quest.done) {
            if (shows) {
                mapui::setVisible(mark, true);
            }
            if (!MRK3Save::isQuestDone(i)) {
                if (shows) {
                    animateQuestMark(mark);
                }
                MRK3Save::setQuestDone(i);
            }
        }
        stepDone = stepDone && quest.done;
    }
}

void COMap::animateQuestMark(KZEntity* mark) {
    if (!mark) {
        return;
    }
    // Overlapping animations share one hold on the buttons: the first takes them out of play,
    // the last to end gives them back. A mark still flying starts over without a second hold:
    // it ends once.
    if (d->questMarksFlying.insert(mark).second && d->questAnimations++ == 0) {
        disableMapButtons();
    }
    mapui::setVisible(mark, true);
    d->questEntryAnimated = mark;

    KZAnimationPtr spin(new KZAnimation());
    const int node = CO2DNode::classId();
    const int renderable = CO2DRenderable::classId();
    KZAnimation::addKey(node, "rotation", spin.get(), 0.2f, 0.0f, 0);
    for (int turn = 0; turn < 3; ++turn) {
        const float begin = 0.2f + 0.2f * float(turn);
        KZAnimation::addKey(node, "rotation", spin.get(), begin + 0.0001f, 0.0f, 0);
        KZAnimation::addKey(node, "rotation", spin.get(), begin + 1.0f / 15.0f, 120.0f, 0);
        KZAnimation::addKey(node, "rotation", spin.get(), begin + 2.0f / 15.0f, 240.0f, 0);
        KZAnimation::addKey(node, "rotation", spin.get(), begin + 0.2f, 360.0f, 0);
    }
    KZAnimation::addKey(node, "scaling", spin.get(), 0.0f, 9.0f, 0);
    KZAnimation::addKey(node, "scaling", spin.get(), 0.6f, 1.0f, 0);
    KZAnimation::addKey(renderable, "opacity", spin.get(), 0.0f, 0.0f, 0);
    KZAnimation::addKey(renderable, "opacity", spin.get(), 0.6f, 1.0f, 0);

    COAnimate* animate = mark->getComponent<COAnimate>();
    if (!animate) {
        // Without its own animator the mark would never end its animation and the buttons
        // would stay out of play.
        KZLOG_ERROR("%s: a quest mark has no COAnimate; one is added", kWho);
        animate = mark->addComponent<COAnimate>();
    }
    if (!d->questMarkConnections.count(mark)) {
        d->questMarkConnections[mark] =
            animate->eventFinished.connect(this, &COMap::onQuestMarkAnimated);
    }
    animate->play(spin);
}

void COMap::onQuestMarkAnimated(KZEntity* mark) {
    d->questMarksFlying.erase(mark);
    // Each burst at the mark that has just landed: another animation may have started since.
    KZEntityPtr burst = KZEntitySystem::instance()->createEntity("");
    CO2DNode* node = burst->addComponent<CO2DNode>();
    auto* emitter = burst->addComponent<COParticleEmitter>();
    // Placed once it hangs under the stage: the emitter makes its drawing layer beside it then.
    owner()->appendChild(burst);
    auto* markNode = mark ? mark->getComponent<CO2DNode>() : nullptr;
    if (markNode) {
        const KZ2DVec at = markNode->getGlobalPos();
        node->setScreenPos(at.x, at.y);
    }
    emitter->setEmitter("mapQuestCompleted");
    emitter->start();
    emitter->eventFinished.connect(this, &COMap::onQuestParticlesFinished);
    KZSoundMgr::instance()->play("goalList", true);
}

void COMap::onQuestParticlesFinished(KZEntity* particles) {
    if (auto* emitter = particles ? particles->getComponent<COParticleEmitter>() : nullptr) {
        emitter->stop();
    }
    if (particles) {
        // The finished burst goes; it is held until this handler returns.
        KZEntityPtr gone = particles->removeFromParent();
    }
    const bool leaving = d->newMallCinematicDue;
    if (leaving) {
        startNewMallCinematic();
    }
    if (d->questAnimations > 0 && --d->questAnimations == 0) {
        restoreMapButtons();
    }
    PLProfileSystem::instance()->save();
    if (leaving) {
        // The map goes last; held until this handler returns, as the burst was its child.
        KZEntityPtr self = leaveScreen();
    }
}

void COMap::keepNextMallButtonHeld() {
    // The next-mall button takes its look after the quest list, which may have taken the
    // buttons out of play already: its new flag is the one to give back.
    KZEntity* button = d->buyMallButton;
    auto* component = button ? button->getComponent<CO2DButton>() : nullptr;
    if (d->questAnimations == 0 || !component) {
        return;
    }
    d->buttonStates[button] = component->enabled;
    mapui::setEnabled(button, false);
}
