// The progress record: row 1 of user_table as the save last read it, with
// the changes still on their way, taken when the record is made. save()
// sends only what the record changed, applied to the row as it is stored
// then. Records are temporary: make one, use it at once and let the frame's
// pool free it, so every record starts from the latest read.
#pragma once

#include "engine/Sprite.h"

class UserTable final : public eng::Sprite {
  public:
    // A pooled record holding the stored row as this copy last read it (the
    // initial row's values if never), or null if the sprite set-up fails.
    static UserTable* create();

    // Takes no and visit_cnt of row 1 as last read, with this copy's changes
    // that still wait for the file, and asks for the file to be read again.
    void select();
    // Writes what the record changed since its read into row 1 as stored
    // now, in one transaction: No where it is higher than the stored one,
    // VisitCnt as the launches it added. Another copy's changes since the
    // read stay. A lock held elsewhere delays the write, never loses it.
    void save();

    // The highest round open for play: 1 on a fresh install, 21 once round 20 is cleared.
    virtual int getNo() const { return no_; }
    virtual void setNo(int no) { no_ = no; }
    // The launch count.
    virtual int getVisitCnt() const { return visitCnt_; }
    virtual void setVisitCnt(int visitCnt) { visitCnt_ = visitCnt; }

  private:
    UserTable();
    ~UserTable() override = default;

    // The initial row's values, kept when the file gives nothing.
    int no_ = 1;
    int visitCnt_ = 0;
    // What select() gave, which save() writes the changes from.
    int readNo_ = 1;
    int readVisitCnt_ = 0;
};
