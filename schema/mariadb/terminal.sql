-- The terminal's own tables in the store, beside the point-of-sale system's
-- (whose tables it never changes). The terminal creates any that is missing
-- when its user may; an IT person may run this file instead, as a user who
-- can create tables in the store's database.
--
-- vuvavir_trava: one row per table or order-pad number. Opening, recording
-- on, moving into or out of and closing a number add 1 to its versao inside
-- their transaction: a real write, so that two stations working on one
-- number conflict on every node of a Galera cluster (certification) as on
-- one server (row lock).
create table vuvavir_trava (
  mesa integer not null primary key,
  versao bigint not null default 0
) engine=InnoDB;
