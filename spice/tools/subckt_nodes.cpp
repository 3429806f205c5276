/*
 * Keeps three things in step: the stored list of subcircuit nodes, the tags that show it on the
 * branches, and the net ids, which must run 1..n in list order. Placing and refreshing look up a
 * branch's net in the list and write its position into the tag text. Applying an edited list works
 * out an old-to-new id map, saves the list, changes the ids, renews the tags and finally rewrites
 * the SPICE records that name nets. That order matters, because the records are read with the old
 * ids and the branches are searched with the new ones.
 */
#include "spice/tools/subckt_nodes.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/netlist.h"

namespace oxl::spice {
namespace {

using spicedata::SubcircuitNode;

// Returns 0 when the branch cannot be read, which callers treat the same as a branch without a
// net.
int32_t branchNet(int32_t branch) {
    KBranchRecord rec;
    return B_ReadBranch(branch, rec) > 0 ? rec.netOrBus : 0;
}

QString netName(int32_t net) {
    const char* n = net ? O_GetName(N_Net(net)) : nullptr;
    return compat::fromAnsi(QByteArrayView(n ? n : "")).trimmed();
}

// Renumbers the subcircuit node tags of a branch: each tag of a net in the list gets its number (new text
// added before the old one goes), others are deleted. Returns the tags left.
int32_t renewTagsOfBranch(int32_t branch, int32_t node, const QString& name) {
    // Node 0 means that the net has no place in the list, so its tags are deleted instead of
    // renewed.
    const int32_t texts = B_BranchTextArray(branch);
    if (!texts || OA_GetCount(texts) == 0) return 0;
    int32_t left = 0;
    // Bit 256 marks the tags already handled in this pass. It is cleared before the loop so that a
    // leftover mark cannot hide a tag, and again at the end.
    OA_MaskAll(texts, 0, 256);
    // The step sits in the body, not in the loop header: k advances only when entry k stays. After
    // a deletion the next text has moved down to k and must be looked at there.
    for (int32_t k = 1; (k = IA_SearchMaskLink(texts, k, 16, 1)) != 0;) {
        const int32_t item = B_BranchText(branch, k);
        KItemRecord rec;
        if (I_ReadItem(item, rec) != 6 || (O_GetStatus(item) & 256)) {
            ++k;
            continue;
        }
        if (node == 0) {
            OA_Delete(texts, k);
            continue;
        }
        const QByteArray text = compat::toAnsi(SubcircuitNodeTagText(node, name));
        // Counted before the renewal is tried, because the old tag stays in place when making or
        // adding the new text fails.
        ++left;
        if (rec.text && text == QByteArray(rec.text)) {
            O_Mask(item, 256, 256);
            ++k;
            continue;
        }
        // Renewed at the end of the array, passed over later by its bit 256.
        const int32_t renewed =
            I_MakeText(rec.x, rec.y, rec.angle, rec.k1, rec.k2, text.constData(), 16, rec.style1, rec.width);
        // The new item needs link 1 before it is added, since the tag search asks for mask 16
        // together with link 1.
        const int32_t index = renewed ? (I_ChangeItemLink(renewed, 1), OA_Add(texts, renewed)) : 0;
        if (index == 0) {
            ++k;
            continue;
        }
        // 257 is 256 + 1: the handled mark of this pass plus bit 1, the drawn mark that refresh
        // mode 1 clears.
        O_Mask(B_BranchText(branch, index), 257, 257);
        OA_Delete(texts, k);
    }
    OA_MaskAll(texts, 0, 256);
    return left;
}

// Every branch of the net on every page.
template <typename F>
void forBranchesOfNet(int32_t net, F&& f) {
    int32_t pos = OM_GetFirst(DB_BranchMap());
    // The search can return a nonzero value that is not a branch number; it keeps the loop going
    // but is not passed on.
    while (const int32_t b = B_SearchNetPage(pos, 0, net, -1)) {
        if (b > 0) f(b);
    }
}

// The circuit's SPICE records that name nets, read before the renumbering and written after it with the ids
// mapped. Only records that were read and hold a changed id are written.
struct NetRecords {
    // A status of 1 means not read and 0 means read. Starting at 1 keeps a record that was never
    // read from being written back.
    int32_t noiseSt = 1, pzSt = 1, sensSt = 1, tfSt = 1, fourierSt = 1;
    spicedata::NoiseAnalysis noise;
    spicedata::PoleZeroAnalysis pz;
    spicedata::SensAnalysis sens;
    spicedata::TfAnalysis tf;
    double fundamental = 0;
    std::vector<spicedata::OutputVector> fourier;
    struct Outputs {
        int32_t listKind = 0, analysis = 0, options = 0;
        std::vector<spicedata::OutputRequest> list;
    };
    // Holds just the lists that were read and are not empty, so write() needs no status for them.
    std::vector<Outputs> outputs;
    std::vector<spicedata::NodeVoltage> ic[2];
    int32_t icSt[2] = {1, 1};
    std::vector<spicedata::ResultMark> marks;
    int32_t marksSt = 1;
    struct Poly {
        int32_t component = 0;
        spicedata::PolyHead head;
        std::vector<spicedata::PolyControl> controls;
        std::vector<double> coefficients;
    };
    std::vector<Poly> polys;

    // Must run while the nets still have their old ids, because write() looks up the ids found
    // here as keys of the map.
    void read() {
        spicedata::ReadAnalysisNoise(noiseSt, noise);
        spicedata::ReadAnalysisPz(pzSt, pz);
        spicedata::ReadAnalysisSens(sensSt, sens);
        spicedata::ReadAnalysisTf(tfSt, tf);
        spicedata::ReadAnalysisFourier(fourierSt, fundamental, fourier);
        for (int32_t kind = 0; kind < 3; ++kind)
            for (int32_t a = 1; a <= 9; ++a) {
                Outputs o{kind, a, 0, {}};
                int32_t st = 1;
                spicedata::ReadOutputRequests(st, kind, a, o.options, o.list);
                if (st == 0 && !o.list.empty()) outputs.push_back(std::move(o));
            }
        for (int k = 0; k < 2; ++k) spicedata::ReadNodesetIc(icSt[k], k, ic[k]);
        spicedata::ReadNodeMarks(marksSt, marks);
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            Poly p;
            p.component = c;
            int32_t st = 1;
            spicedata::ReadPolySource(st, c, p.head, p.controls, p.coefficients);
            // Only sources of Kind 7 with controls are kept, as those controls are the net ids
            // that write() maps.
            if (st == 0 && p.head.Kind == 7 && !p.controls.empty()) polys.push_back(std::move(p));
        }
    }

    // Maps every net id; true when one changed.
    static bool mapNet(const QHash<int32_t, int32_t>& to, int32_t& net) {
        // One lookup gives the final id, and the result must not be mapped again. With 5 to 1 and
        // 1 to 2 in the map, a second pass would turn net 5 into 2.
        const auto it = to.constFind(net);
        if (net == 0 || it == to.constEnd() || *it == net) return false;
        net = *it;
        return true;
    }
    static bool mapVector(const QHash<int32_t, int32_t>& to, spicedata::OutputVector& v) {
        // Target is a net only for Kind 0; other vectors keep their numbers even if one equals a
        // changed net id.
        if (v.Kind != 0) return false;
        const bool a = mapNet(to, v.Target);
        return mapNet(to, v.RefNet) || a;
    }

    // Writes what the mapping changed; false when a write failed.
    bool write(const QHash<int32_t, int32_t>& to) {
        bool ok = true;
        int32_t st = 0;
        // Collects the outcome of each save: one failure makes the result false, yet the remaining
        // records are still written.
        const auto done = [&] { ok = ok && st == 0; };
        // The single | is deliberate. With || a changed output net would skip the mapping of the
        // reference net. The later lines get the same effect by calling mapNet before "||
        // changed".
        if (noiseSt == 0 && (mapNet(to, noise.OutputNet) | mapNet(to, noise.RefNet)))
            spicedata::SaveAnalysisNoise(st, noise), done();
        bool changed = false;
        for (int32_t& n : pz.Nodes) changed = mapNet(to, n) || changed;
        if (pzSt == 0 && changed) spicedata::SaveAnalysisPz(st, pz), done();
        if (sensSt == 0 && ((sens.OutputKind == 0 && mapNet(to, sens.Output)) | mapNet(to, sens.RefNet)))
            spicedata::SaveAnalysisSens(st, sens), done();
        if (tfSt == 0 && ((tf.OutputKind == 0 && mapNet(to, tf.Output)) | mapNet(to, tf.RefNet)))
            spicedata::SaveAnalysisTf(st, tf), done();
        changed = false;
        for (spicedata::OutputVector& v : fourier) changed = mapVector(to, v) || changed;
        if (fourierSt == 0 && changed) spicedata::SaveAnalysisFourier(st, fundamental, fourier), done();
        for (Outputs& o : outputs) {
            changed = false;
            for (spicedata::OutputRequest& r : o.list) changed = mapVector(to, r.Vector) || changed;
            if (changed) spicedata::SaveOutputRequests(st, o.listKind, o.analysis, o.options, o.list), done();
        }
        for (int k = 0; k < 2; ++k) {
            changed = false;
            for (spicedata::NodeVoltage& v : ic[k]) changed = mapNet(to, v.Net) || changed;
            if (icSt[k] == 0 && changed) spicedata::SaveNodesetIc(st, k, ic[k]), done();
        }
        changed = false;
        for (spicedata::ResultMark& m : marks) {
            // The mask 30 strips the other flag bits: a new mark of kind 4 carries 4 | 128 = 132,
            // and 132 & 30 is 4 again. Kinds 2, 4 and 16 have a net as target, and kind 4 has a
            // second one.
            const int32_t kind = m.Flags & 30;
            if (kind == 2 || kind == 4 || kind == 16) changed = mapNet(to, m.Target) || changed;
            if (kind == 4) changed = mapNet(to, m.SecondNet) || changed;
        }
        if (!marks.empty() && changed) spicedata::SaveNodeMarks(st, marks), done();
        for (Poly& p : polys) {
            changed = false;
            for (spicedata::PolyControl& c : p.controls)
                changed = (mapNet(to, c.First) | mapNet(to, c.Second)) || changed;
            if (changed)
                spicedata::SavePolySource(st, p.component, p.head, p.controls, p.coefficients), done();
        }
        return ok;
    }
};

// Carries out the id changes in order; on a refusal undoes those done, latest first. False when refused.
bool changeIds(const std::vector<std::pair<int32_t, int32_t>>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        // A step counts as done only when the net got exactly the id asked for. If step 2 is
        // refused, steps 1 and 0 are reversed in that order, so each id is free again when its net
        // returns to it.
        if (ChangeNetId(steps[i].first, steps[i].second) == steps[i].second) continue;
        while (i-- > 0) ChangeNetId(steps[i].second, steps[i].first);
        return false;
    }
    return true;
}

}  // namespace

// Renewal compares this text byte for byte with the one on the branch, so a change of format makes
// the next refresh rewrite the existing tags.
QString SubcircuitNodeTagText(int32_t node, const QString& netName) {
    return QStringLiteral("[SUBCKT:Node ") + QString::number(node) + u'(' + netName + QStringLiteral(")]");
}

// The position is the node number itself. Net 0 is refused first, so a list entry without a net
// cannot match a branch without one.
int32_t FindSubcircuitNode(const std::vector<SubcircuitNode>& list, int32_t net) {
    if (net == 0) return 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Net == net) return int32_t(i) + 1;
    return 0;
}

int32_t PlaceSubcircuitNodeTag(GndPlacement& p, int32_t x, int32_t y) {
    // The placement is filled in before the checks, so kind, index and net are set even when 1 is
    // returned.
    p.kind = 1;
    p.index = 0;
    p.net = branchNet(p.branch);
    const int32_t texts = B_BranchTextArray(p.branch);
    if (!texts || p.net == 0) return 1;
    int32_t status = 1;
    std::vector<SubcircuitNode> list;
    spicedata::ReadSubcircuitNodes(status, list);
    const int32_t node = FindSubcircuitNode(list, p.net);
    if (node == 0) return 1;
    return AddBranchTag(p, x, y, SubcircuitNodeTagText(node, netName(p.net)), 47, 1);
}

int32_t RefreshSubcircuitNodeTags(int mode) {
    int32_t status = 1;
    std::vector<SubcircuitNode> list;
    bool changed = false;
    if (mode == 0) {
        spicedata::ReadSubcircuitNodes(status, list);
        // A stored list that cannot be used whole (a net of it vanished) is the user's node order all the
        // same: it and its tags stay as they are rather than being emptied.
        if (status != 0) {
            // A failed read has two meanings, told apart by looking for "!SSN" in the circuit's
            // own file map. When it is absent there is no list, and the pass goes on to delete the
            // tags.
            const int32_t circuit = OM_Object(DB_HierarchyMap(), DB_CurHier());
            if (circuit && OM_FindName(O_GetFileMap(circuit), "!SSN") != 0) return 0;
        }
        const size_t before = list.size();
        // Removing an entry moves the later ones up, which renumbers them: with nets 4, 9 and 6
        // listed and 9 gone, net 6 becomes node 2.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const SubcircuitNode& n) { return n.Net == 0 || N_Net(n.Net) == 0; }),
                   list.end());
        changed = list.size() != before;
        // With nothing left the list counts as absent, so each tag met below gets node 0 and is
        // deleted.
        if (list.empty()) status = 1;
        // The names as the nets bear them now.
        for (SubcircuitNode& n : list) {
            // Names are cut to 15 characters before the comparison; otherwise a longer net name
            // would differ from the stored one at each refresh and cause a save each time.
            const QString name = netName(n.Net).left(15);
            if (n.NodeName.trimmed() != name) n.NodeName = name, changed = true;
        }
    }
    int32_t count = 0;
    const int32_t map = DB_BranchMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) {
        if (O_GetStatus(B_Branch(b)) & 2) continue;
        const int32_t texts = B_BranchTextArray(b);
        if (!texts || OA_GetCount(texts) == 0) continue;
        if (mode == 1) {
            for (int32_t k = 1; (k = IA_SearchMaskLink(texts, k, 16, 1)) != 0; ++k) {
                // Nothing is deleted here, so k can simply advance; clearing bit 1 leaves text and
                // number alone.
                O_Mask(B_BranchText(b, k), 0, 1);
                ++count;
            }
            continue;
        }
        const int32_t net = branchNet(b);
        const int32_t node = status == 0 ? FindSubcircuitNode(list, net) : 0;
        count += renewTagsOfBranch(b, node, node ? list[size_t(node) - 1].NodeName.trimmed() : QString());
    }
    // Saved after the tags, and only when an entry was dropped or a name differed, so a refresh
    // without news does not write the list.
    if (mode == 0 && changed) {
        int32_t st = 1;
        spicedata::SaveSubcircuitNodes(st, list);
    }
    return count;
}

int32_t ChangeNetId(int32_t net, int32_t newId) {
    if (net == 0 || N_Net(net) == 0) return 0;
    // The kernel decides first. After a refusal nothing else has been touched and 0 is returned.
    const int32_t id = OM_ChangeId(DB_NetMap(), net, newId);
    if (id == 0) return 0;
    // The bus still names its member by the old id, so the membership is looked up with net and
    // rewritten with id.
    if (O_GetStatus(N_Net(id)) & 8) {
        int32_t index = 0;
        if (const int32_t bus = N_FindBusMember(net, index)) N_SetBusMember(bus, id, index);
    }
    // Branches and traces also still hold the old id, which is why both searches ask for net. A
    // changed one no longer matches.
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t b = B_SearchNetPage(pos, 0, net, -1))
        if (b > 0) B_ChangeBranchNet(b, id);
    pos = OM_GetFirst(DB_TraceMap());
    while (const int32_t t = T_SearchNet(pos, net))
        if (t > 0) T_ChangeTraceNet(t, id);
    return id;
}

int32_t ApplySubcircuitNodeList(const std::vector<SubcircuitNode>& oldList, std::vector<SubcircuitNode>& list,
                                const spicedata::SubcircuitDesc& description, int32_t& errorCode) {
    errorCode = 0;
    // The nets by name as the list names them (a list entry follows its net's name, not a stale id).
    for (SubcircuitNode& n : list) {
        const QByteArray name = compat::toAnsi(n.NodeName.trimmed());
        if (const int32_t id = name.isEmpty() ? 0 : OM_FindName(DB_NetMap(), name.constData())) n.Net = id;
    }
    // The whole mapping first: the listed nets take 1..n, a net that held one of those ids moves above all.
    int32_t maximum = 0;
    {
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t net = OM_SearchMask(map, pos, 0, 0)) maximum = std::max(maximum, net);
    }
    // Example: nets 1, 2 and 5 exist and the list is 5, 1. The highest id is 5, so 1 moves to 6
    // and 2 to 7; then 5 becomes 1 and 6 becomes 2. The map ends as 5 to 1, 1 to 2 and 2 to 7, in
    // four steps.
    const int32_t n = int32_t(list.size());
    QHash<int32_t, int32_t> to;
    std::vector<std::pair<int32_t, int32_t>> steps;
    for (int32_t i = 1; i <= n; ++i)
        if (N_Net(i) != 0) {
            to.insert(i, maximum + i);
            steps.emplace_back(i, maximum + i);
        }
    QSet<int32_t> listed;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t net = list[size_t(i) - 1].Net;
        // An entry without a live net, or one repeating an earlier net, takes no id; the net that
        // held this number stays moved out of the way.
        if (net == 0 || N_Net(net) == 0 || listed.contains(net)) continue;
        listed.insert(net);
        // A listed net may itself have been moved aside, so the step starts from its temporary id,
        // while the map goes straight from the original id to the final one.
        const int32_t now = to.value(net, net);
        to.insert(net, i);
        steps.emplace_back(now, i);
    }
    NetRecords records;
    records.read();
    const int32_t ground = spicedata::GroundNet();
    // The list as saved names the ids the nets will have.
    std::vector<SubcircuitNode> saved = list;
    for (SubcircuitNode& e : saved) e.Net = to.value(e.Net, e.Net);
    int32_t status = 1;
    spicedata::SaveSubcircuitNodes(status, saved);
    if (status == 0) spicedata::SaveSubcircuitDesc(status, description);
    if (status != 0) {
        // Put the list back as the dialog found it.
        int32_t st = 1;
        spicedata::SaveSubcircuitNodes(st, oldList);
        errorCode = 160;
        return 1;
    }
    if (!changeIds(steps)) {
        // errorCode stays 0 here, which tells the caller that an id was refused rather than a
        // save.
        int32_t st = 1;
        spicedata::SaveSubcircuitNodes(st, oldList);
        return 1;
    }
    // Tags (by the new ids): removed nodes lose theirs on every page, kept nodes' tags take their numbers.
    for (const SubcircuitNode& o : oldList)
        if (o.Net != 0 && FindSubcircuitNode(list, o.Net) == 0)
            forBranchesOfNet(to.value(o.Net, o.Net), [](int32_t b) { renewTagsOfBranch(b, 0, QString()); });
    // Both lists still hold the old ids and are compared by them, while the branches already carry
    // the new id i. Nets that were not in the old list are passed over, as only existing tags are
    // renumbered.
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t net = list[size_t(i) - 1].Net;
        if (net == 0 || FindSubcircuitNode(oldList, net) == 0) continue;
        const QString name = netName(i);
        forBranchesOfNet(i, [&](int32_t b) { renewTagsOfBranch(b, i, name); });
    }
    // Handed over only now, because the tag steps above needed the old ids in list.
    list = saved;
    if (ground != 0) spicedata::GroundNet() = to.value(ground, ground);
    // Comes last, when the new ids are in force. The ids and tags keep their new numbers even if
    // one of these saves fails.
    if (!records.write(to)) {
        errorCode = 160;
        return 1;
    }
    return 0;
}

}  // namespace oxl::spice
