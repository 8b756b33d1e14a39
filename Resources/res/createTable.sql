-- The save file's one table. Run on every launch, so it must leave an
-- existing table and its row alone; id as the primary key refuses a second
-- initial row.
create table if not exists user_table (
    id integer primary key,
    no integer not null,
    visit_cnt integer not null
);
-- A table made elsewhere (an older or foreign file) may lack that key: the
-- index refuses a second row 1 there too. A file that already holds two
-- fails here and gets no initial row at all.
create unique index if not exists user_table_id on user_table (id);
