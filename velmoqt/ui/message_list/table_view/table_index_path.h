#pragma once

// A row of a CTableView: {section, row}. Valid when both parts are 0 or more; look-ups that
// fail answer (-1, -1) or (0, -1). Ordered section first, then row (a map key).
class CTableIndexPath final {
public:
    CTableIndexPath() = default;
    CTableIndexPath(int s, int r) : section(s), row(r) {}

    void Reset()
    {
        section = 0;
        row = 0;
    }
    [[nodiscard]] bool IsValid() const { return section >= 0 && row >= 0; }

    bool operator<(const CTableIndexPath& other) const
    {
        return section != other.section ? section < other.section : row < other.row;
    }
    bool operator==(const CTableIndexPath& other) const { return section == other.section && row == other.row; }
    bool operator!=(const CTableIndexPath& other) const { return !(*this == other); }

    int section = 0;
    int row = 0;
};
