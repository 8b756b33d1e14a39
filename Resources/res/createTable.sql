-- The save file's one table. Run on every launch, so it must leave an
-- existing table and its row alone; id as the primary key refuses a second
-- initial row.
create table if not exists user_table (
    id integer primary key,
    no integer not null,
    visit_cnt integer not null
);
