-- Scores for one, two and three stars, by level. Level 1 has one target
-- (5000) and a win gives 10000 for every shot left: three stars for a win
-- with the first shot, two with the second, one with the last.
level01 = { 5000, 15000, 25000 }
level02 = { 9000, 17000, 25000 }
level03 = { 10000, 20000, 30000 }
level04 = { 12000, 24000, 34000 }
level05 = { 15000, 28000, 40000 }
level06 = { 16000, 30000, 44000 }
